#pragma once

#include <QString>
#include <QStringList>

// A later launch hands its file arguments to the running first instance,
// whose channel lives in `folder`. Not wired up yet: for now the arguments
// are dropped and the launch simply ends.
void HandOffToFirstInstance(const QString &folder, const QStringList &arguments);
