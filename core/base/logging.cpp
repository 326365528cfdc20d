/*
 * Defines the three logging categories; lcLists starts at warning level.
 */
#include "base/logging.h"

Q_LOGGING_CATEGORY(lcHandoff, "kelvr8.handoff")
Q_LOGGING_CATEGORY(lcInstance, "kelvr8.instance")
Q_LOGGING_CATEGORY(lcLists, "kelvr8.lists", QtWarningMsg)
