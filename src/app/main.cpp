// The program's entry: everything happens in run().
#include "app/run.hpp"

int main(int argc, char** argv) { corvane::run(argc, argv); }
