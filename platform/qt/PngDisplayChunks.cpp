#include "platform/qt/PngDisplayChunks.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr std::array<char, 8> Signature{'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
// Length, type, and the checksum after the data.
constexpr qint64 ChunkFrame = 12;

bool passes(const char* type)
{
    // Upper case in the first letter marks a chunk the picture cannot be read without.
    if ((type[0] & 0x20) == 0)
        return true;
    for (const char* kept : {"tRNS", "gAMA", "cHRM", "sRGB"}) {
        if (std::memcmp(type, kept, 4) == 0)
            return true;
    }
    return false;
}

} // namespace

PngDisplayChunks::PngDisplayChunks(QIODevice& source) : KeptPiecesDevice(source, Signature.size()) {}

bool PngDisplayChunks::isPng(QIODevice& device)
{
    const QByteArray start = device.peek(Signature.size());
    return start.size() == static_cast<qsizetype>(Signature.size())
        && std::memcmp(start.constData(), Signature.data(), Signature.size()) == 0;
}

bool PngDisplayChunks::nextPiece(Cursor& cursor) const
{
    for (;;) {
        std::array<char, 8> header{};
        qint64 got = 0;
        if (!readSource(cursor.sourceAt, header.data(), header.size(), got) || got == 0)
            return false;
        const quint32 length = qFromBigEndian<quint32>(header.data());
        // A cut header, or a length no chunk may have: the decoder sees it and refuses it.
        if (got < static_cast<qint64>(header.size()) || length > 0x7FFFFFFFu) {
            cursor.passRest = true;
            return true;
        }
        if (passes(header.data() + 4)) {
            cursor.pieceLeft = ChunkFrame + length;
            return true;
        }
        cursor.sourceAt += ChunkFrame + length;
    }
}

} // namespace platform
