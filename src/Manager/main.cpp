/*
 * Passes the command line to runKelio and returns its result as exit code.
 */
#include "Manager/StartUp.h"

int main(int argc, char **argv)
{
    return runKelio(argc, argv);
}
