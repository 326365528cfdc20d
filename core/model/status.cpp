#include "model/status.h"

#include <QCoreApplication>

#include <array>

int StatusIndex(const QString &digestText, const QString &reference) {
    if (digestText.isEmpty())
        return StatusPending;
    if (digestText.startsWith(QLatin1StringView("error"), Qt::CaseSensitive))
        return StatusError;
    if (digestText.toLower() == reference.toLower())
        return StatusMatch;
    return StatusNoMatch;
}

namespace {

constexpr QRgb Black = 0xff000000;
constexpr QRgb Red = 0xffff0000;
constexpr QRgb Green = 0xff00ff00;
constexpr QRgb Neutral = 0xffa0a0a0;
// The halo around the black glyphs: without it they vanish on a dark list.
constexpr QRgb Halo = 0xffffffff;

QImage blankIcon() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Draws rows of a glyph given as text: 'X' is a pixel in colour, anything
// else leaves the pixel as it was.
void plot(QImage &image, int left, int top, std::initializer_list<const char *> rows,
          QRgb colour = Black) {
    int y = top;
    for (const char *row : rows) {
        for (int x = 0; row[x] != '\0'; ++x) {
            if (row[x] == 'X')
                image.setPixel(left + x, y, colour);
        }
        ++y;
    }
}

// Rings the glyph's pixels with a one-pixel halo (its eight neighbours), so
// that it stands out on a light and on a dark background alike.
void addHalo(QImage &image) {
    const QImage glyph = image.copy();
    const auto opaque = [&glyph](int x, int y) {
        return x >= 0 && y >= 0 && x < glyph.width() && y < glyph.height() &&
               qAlpha(glyph.pixel(x, y)) != 0;
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (opaque(x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = opaque(x + dx, y + dy);
            }
            if (near)
                image.setPixel(x, y, Halo);
        }
    }
}

QImage questionMark() {
    QImage image = blankIcon();
    plot(image, 5, 3,
         {
             ".XXX.", //
             "X...X", //
             "....X", //
             "...X.", //
             "..X..", //
             "..X..", //
             ".....", //
             "..X..", //
             "..X..", //
         });
    addHalo(image);
    return image;
}

// A disc 10 pixels across at columns and rows 3 to 12; pixels that touch the
// outside (left, right, above or below) form the black rim.
QImage disc(QRgb fill) {
    // First and last column of the disc in each of its rows, relative to 3.
    static constexpr std::array<std::array<int, 2>, 10> spans{
        {{3, 6}, {1, 8}, {1, 8}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {1, 8}, {1, 8}, {3, 6}}};
    const auto inside = [](int x, int y) {
        return y >= 0 && y < 10 && x >= spans[y][0] && x <= spans[y][1];
    };
    QImage image = blankIcon();
    for (int y = 0; y < 10; ++y) {
        for (int x = spans[y][0]; x <= spans[y][1]; ++x) {
            const bool rim =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            image.setPixel(3 + x, 3 + y, rim ? Black : fill);
        }
    }
    return image;
}

QImage capitalE() {
    QImage image = blankIcon();
    plot(image, 4, 3,
         {
             "XXXXXXX", //
             "X......", //
             "X......", //
             "X......", //
             "XXXXXXX", //
             "X......", //
             "X......", //
             "X......", //
             "X......", //
             "XXXXXXX", //
         });
    addHalo(image);
    return image;
}

// The marks inside the discs, in the 8 x 8 square within the rim (columns
// and rows 4 to 11): a check for a match and a cross for a mismatch, so that
// the two read apart without their colours.
void checkMark(QImage &image) {
    plot(image, 4, 4,
         {
             "........", //
             "......X.", //
             ".....XX.", //
             "X...XX..", //
             "XX.XX...", //
             ".XXX....", //
             "..X.....", //
             "........", //
         });
}

void crossMark(QImage &image) {
    plot(image, 4, 4,
         {
             "........", //
             ".X....X.", //
             "..X..X..", //
             "...XX...", //
             "...XX...", //
             "..X..X..", //
             ".X....X.", //
             "........", //
         });
}

} // namespace

QImage statusIconImage(int status) {
    switch (status) {
    case StatusPending:
        return questionMark();
    case StatusNoMatch: {
        QImage image = disc(Red);
        crossMark(image);
        return image;
    }
    case StatusMatch: {
        QImage image = disc(Green);
        checkMark(image);
        return image;
    }
    case StatusError:
        return capitalE();
    default:
        return {};
    }
}

QImage notComparedIconImage() {
    QImage image = disc(Neutral);
    plot(image, 4, 4,
         {
             "........", //
             "........", //
             "........", //
             ".XXXXXX.", //
             ".XXXXXX.", //
             "........", //
             "........", //
             "........", //
         });
    return image;
}

QString statusDescription(int status) {
    switch (status) {
    case StatusPending:
        return QCoreApplication::translate("Status", "Pending");
    case StatusNoMatch:
        return QCoreApplication::translate("Status", "No match");
    case StatusMatch:
        return QCoreApplication::translate("Status", "Match");
    case StatusError:
        return QCoreApplication::translate("Status", "Error");
    default:
        return {};
    }
}

QString kindName(int kind) {
    switch (kind) {
    case KindPending:
        return QStringLiteral("pending");
    case KindNoMatch:
        return QStringLiteral("no match");
    case KindMatch:
        return QStringLiteral("match");
    case KindError:
        return QStringLiteral("error");
    case KindNotCompared:
        return QStringLiteral("not compared");
    case KindCanceled:
        return QStringLiteral("canceled");
    case KindFailures:
        return QStringLiteral("failures");
    default:
        return {};
    }
}

bool isCanceledMessage(const QString &message) {
    // The run's own words, as FileHasher gives them.
    static const QString english = QStringLiteral("User canceled");
    return message == english ||
           message == QCoreApplication::translate("FileHasher", "User canceled");
}
