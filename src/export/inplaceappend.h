#pragma once

#include "filepath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// An append made in the file itself, as a shell's ">>" makes it: the file keeps its inode, its
// owner, its mode and its other names (hard links), and a user who may write the file but not its
// folder can append. New bytes go in at an offset (the end, or before a page's closing tags); what
// followed that offset is written again after them. Until commit() the old length and the bytes
// after the offset are kept, and a failed append puts both back: the old bytes stay as they were.
class InPlaceAppend final
{
public:
    explicit InPlaceAppend(const FilePath& path);
    ~InPlaceAppend();
    InPlaceAppend(const InPlaceAppend&) = delete;
    InPlaceAppend& operator=(const InPlaceAppend&) = delete;

    // Opens the file for reading and writing and reads its content; false with *error set.
    bool open(QString* error);
    // The old content; valid until begin().
    QByteArrayView content() const { return m_content; }
    // Positions the file at offset for the new bytes; the bytes after it are kept to follow them.
    bool begin(qsizetype offset, QString* error);
    QFile& device() { return m_file; }
    // Writes the kept bytes after the new ones and makes all of it durable; on failure the file is
    // put back as it was and *error says why.
    bool commit(QString* error);
    // Puts the file back as it was before begin().
    void rollBack();

private:
    bool fail(QString* error, int reason);
    void unmap();

    FilePath m_path;
    int m_fd = -1;
    QFile m_file;
    void* m_map = nullptr;
    QByteArrayView m_content;
    QByteArray m_tail; // the bytes after the offset, to follow the new ones
    qint64 m_oldSize = 0;
    qsizetype m_offset = -1; // -1 until begin()
};
