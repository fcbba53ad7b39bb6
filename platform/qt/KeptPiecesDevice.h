#pragma once

#include <QIODevice>

namespace platform {

// A read-only view of a picture file with some of its pieces left out, so that the
// decoder never sees them. What a piece is, and which pass, the format says in
// nextPiece; the view seeks and reads as a file would, the left-out bytes gone.
class KeptPiecesDevice : public QIODevice {
public:
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    // Where the view stands in the source.
    struct Cursor {
        qint64 at = 0; // in the view
        qint64 sourceAt = 0; // in the source
        qint64 pieceLeft = 0; // of the piece being passed
        bool passRest = false; // past something no piece of the format is: the rest passes as it is
        unsigned format = 0; // the format's own state, from 0 at the start
    };

    // `source` is read from its start, which passes `firstPiece` bytes; it must allow seeking.
    KeptPiecesDevice(QIODevice& source, qint64 firstPiece);

    // Finds the next piece to pass at the cursor's place in the source and sets its
    // length (or passRest); false at the source's end.
    virtual bool nextPiece(Cursor& cursor) const = 0;
    // Reads up to `count` bytes of the source at `at`; false when the source fails.
    bool readSource(qint64 at, char* data, qint64 count, qint64& got) const;

    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Moves `cursor` on by up to `count` bytes, copying them to `data` when given.
    qint64 advance(Cursor& cursor, char* data, qint64 count) const;
    Cursor start() const;

    QIODevice& source_;
    const qint64 firstPiece_;
    Cursor cursor_;
    mutable qint64 size_ = -1;
};

} // namespace platform
