#pragma once

#include <QIODevice>

namespace platform {

// A PNG file with only the chunks that make up its picture: the header, the
// palette, the transparency, the colour-space facts of fixed size and the
// image data pass; text, colour profiles, EXIF and every other ancillary chunk
// are left out before the decoder sees them. The decoder would inflate each
// compressed text and keep it, whatever its size, and nothing of it is shown.
// Critical chunks it does not know pass too, so that the decoder refuses them.
class PngDisplayChunks final : public QIODevice {
public:
    // `source` is read from its start; it must allow seeking.
    explicit PngDisplayChunks(QIODevice& source);

    // Whether the device holds a PNG signature at its start (its position is kept).
    static bool isPng(QIODevice& device);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Where the filtered stream stands in the source.
    struct Cursor {
        qint64 at = 0;       // in the filtered stream
        qint64 sourceAt = 0; // in the source
        qint64 pieceLeft = 8; // of the signature, or of the kept chunk being passed
        bool passRest = false; // past a header that is no chunk's: the rest passes as it is
    };
    // Moves `cursor` on by up to `count` bytes, copying them to `data` when given.
    qint64 advance(Cursor& cursor, char* data, qint64 count) const;
    // Finds the next chunk to pass; false at the source's end.
    bool nextPiece(Cursor& cursor) const;

    QIODevice& source_;
    Cursor cursor_;
    mutable qint64 size_ = -1;
};

} // namespace platform
