/*
 * Hands the arguments to runKelvr8 and exits with its status.
 */
#include "startup.h"

int main(int argc, char *argv[]) {
    return runKelvr8(argc, argv);
}
