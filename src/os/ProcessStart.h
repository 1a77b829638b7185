#pragma once
// Starting other programs: directly, never through a shell, and not waited for.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace os {

// Starts `program` (a path) with the given arguments in the current directory and returns
// at once; the program is not waited for and outlives the caller. No shell sees the program
// path or the arguments. False when the program could not be started.
bool StartDetached(const QString& program, const QStringList& arguments = {});

// A program held in an anonymous in-memory file that is sealed once filled: nobody, not
// even its owner, can change its bytes afterwards. What Read gives and a caller checks is
// exactly what StartDetached runs; no file on disk is involved, so none can be swapped in
// between.
class SealedProgram {
public:
    // Copies the bytes in and seals them; `name` shows in the process list.
    SealedProgram(const QString& name, QByteArrayView bytes);
    ~SealedProgram();
    SealedProgram(const SealedProgram&) = delete;
    SealedProgram& operator=(const SealedProgram&) = delete;

    // False when the in-memory file could not be made, filled or sealed.
    bool IsValid() const { return fd_ >= 0; }
    // The bytes as the sealed file holds them.
    QByteArray Read() const;
    // Runs the held bytes, like StartDetached above: an executable, or a script whose first
    // line names its interpreter ("#!"), which then reads itself from /dev/fd/N (its $0) and
    // keeps that descriptor. False when it could not be started.
    bool StartDetached(const QStringList& arguments = {}) const;

private:
    QByteArray name_;
    int fd_ = -1;
};

}  // namespace os
