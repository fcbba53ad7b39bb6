#pragma once

#include <QIODevice>

namespace platform {

// A JPEG file with only the segments that make up its picture: comments,
// colour profiles and every application segment the decoder would keep in
// memory are left out before it sees them, except the first EXIF segment (its
// orientation turns the picture) and the JFIF and Adobe segments (they say how
// to read the colours). The decoder keeps each comment and profile segment it
// meets, however many the file holds, and nothing of them is shown.
class JpegDisplayMarkers final : public QIODevice {
public:
    // `source` is read from its start; it must allow seeking.
    explicit JpegDisplayMarkers(QIODevice& source);

    // Whether the device starts as a JPEG file does (its position is kept).
    static bool isJpeg(QIODevice& device);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class Part { Segments, Coded, Rest };
    struct Cursor {
        qint64 at = 0;        // in the filtered stream
        qint64 sourceAt = 0;  // in the source
        qint64 pieceLeft = 2; // of the start mark, or of the piece being passed
        Part part = Part::Segments;
        bool codedNext = false; // the piece being passed starts a scan
        bool exifSeen = false;
    };
    qint64 advance(Cursor& cursor, char* data, qint64 count) const;
    bool nextPiece(Cursor& cursor) const;
    // Bytes of a scan's coded data from `at` on, up to the next marker.
    qint64 codedLength(qint64 at) const;

    QIODevice& source_;
    Cursor cursor_;
    mutable qint64 size_ = -1;
};

} // namespace platform
