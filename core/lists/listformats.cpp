// The list formats, asked in this order; md5sum's reads any list and comes
// last. Adding a format: one file and one row here.
#include "lists/listformat.h"

#include "lists/md5sumformat.h"
#include "lists/sfvformat.h"

#include <iterator>

namespace {

constexpr ChecksumListFormatRow Formats[] = {
    {sfvFormatReads, makeSfvFormat},
    {md5sumFormatReads, makeMd5sumFormat},
};

} // namespace

std::unique_ptr<ChecksumListFormat> checksumListFormatFor(QByteArrayView path,
                                                          QByteArrayView firstLine) {
    const QByteArrayView fileName = path.sliced(path.lastIndexOf('/') + 1);
    for (const ChecksumListFormatRow &row : Formats) {
        if (row.reads(fileName, firstLine))
            return row.make(fileName);
    }
    return std::prev(std::end(Formats))->make(fileName);
}

const ChecksumListFormat &writtenListFormat() {
    static const std::unique_ptr<ChecksumListFormat> format = makeMd5sumFormat({});
    return *format;
}
