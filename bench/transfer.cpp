// The disk tests' shared pieces: transfer block, file guard, the partial file after a full disk,
// full writes, random records.
#include "bench/transfer.h"

#include "platform/dos.h"
#include "platform/run_error.h"
#include "shell/app_state.h"

TransferBlock::TransferBlock(Where where)
    : previous_(App.IoBuffer), block_(static_cast<uint8_t *>(GetMem(IoBlockSize, where))) {
    App.IoBuffer = block_;
}

TransferBlock::~TransferBlock() { Release(); }

void TransferBlock::Release() {
    if (!block_)
        return;
    FreeMem(block_, IoBlockSize);
    block_ = nullptr;
    App.IoBuffer = previous_;
}

OpenFileGuard::~OpenFileGuard() {
    if (file_.Handle < 0)
        return;
    try {
        Close(file_);
    } catch (const RunTimeError &) {
        // Only while a failure unwinds the test: that first error is the one reported.
    }
}

void RemoveAfterDiskFull(File &file, RunTimeError &error) {
    if (error.Code != DosErrorCode::DiskWriteError)
        return;
    const std::string name(file.Name.View());
    try {
        Erase(file);
        error.Note = "The partial file " + name + " was removed.";
    } catch (const RunTimeError &) {
        error.Note = "The partial file " + name + " could not be removed.";
    }
}

void WriteAll(File &file, const void *buffer, uint16_t count, Where where) {
    uint16_t result = 0;
    BlockWrite(file, buffer, count, result, where);
    if (result < count)
        RaiseFileError(DosErrorCode::DiskWriteError, file, "write", where);
}

int32_t DrawRecord(int32_t range) {
    return range > 0 ? static_cast<int32_t>(Random(static_cast<uint32_t>(range))) : 0;
}

void ReadRandomRecords(File &file, int32_t range) {
    int32_t a, b, c, d;
    for (uint16_t pass = 0; pass < RandomPasses; ++pass) {
        Seek(file, DrawRecord(range));
        Read(file, a, b, c, d);
    }
}
