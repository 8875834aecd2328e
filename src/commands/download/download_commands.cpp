// Table entries of the download area.
#include "commands/command_tables.hpp"

namespace corvane {

CommandTable download_commands() { return {}; }

}  // namespace corvane
