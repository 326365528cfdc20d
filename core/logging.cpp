/*
 * Defines lcHandoff, a category that logging rules address as "kelvr8.handoff".
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcHandoff, "kelvr8.handoff")
