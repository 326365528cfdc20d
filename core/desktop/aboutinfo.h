#pragma once

#include <QString>
#include <QStringView>

#include <array>

// The program's version: major, minor, release, build, each 0 to 65535.
using TFileVersion = std::array<quint16, 4>;

// Reads "major.minor.release.build" as the build system writes it. Missing or
// empty numbers count as 0; text that is not such a version gives 0.0.0.0.
TFileVersion parseFileVersion(QStringView text);

// The four numbers in decimal joined by ".", e.g. 1.0.0.1032.
QString FileVersionText(const TFileVersion &version);

// The About box's notice: "Copyright (c) <year> The kelVR8 developers", an
// empty line, then the licence text with its paragraphs joined into single
// lines so that the box can wrap them at its own width. The year comes from
// the licence's own notice of the kelVR8 developers, which is then not
// repeated; without one, `fallbackYear` is used.
QString aboutNoticeText(const QString &licenseText, const QString &fallbackYear);
