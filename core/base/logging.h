// The program's logging categories. Messages name their category on stderr
// ("kelvr8.handoff: ..."), and QT_LOGGING_RULES can silence or enable each.
#pragma once

#include <QLoggingCategory>

// Handing files from a later launch to the running instance.
Q_DECLARE_LOGGING_CATEGORY(lcHandoff)
// The single-instance lock.
Q_DECLARE_LOGGING_CATEGORY(lcInstance)
// The outcome of each checksum list verified, for scripts that drive the
// program (off unless QT_LOGGING_RULES="kelvr8.lists.info=true").
Q_DECLARE_LOGGING_CATEGORY(lcLists)
