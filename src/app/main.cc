/*
 * Passes the command line to run and returns its status.
 */
#include "app/entry.h"

int main(int argc, char** argv) { return feedbridge::app::run(argc, argv); }
