// Table entries of the mission area.
#include "commands/command_tables.hpp"

namespace corvane {

CommandTable mission_commands() { return {}; }

}  // namespace corvane
