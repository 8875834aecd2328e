// Table entries of the mcp area.
#include "commands/command_tables.hpp"

namespace corvane {

CommandTable mcp_commands() { return {}; }

}  // namespace corvane
