// The hard-disk tests: the write phase, the two block-read phases and the random reads.
#include "bench/hard_disk.h"

#include "bench/stopwatch.h"
#include "bench/transfer.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "shell/app_state.h"

HddPhaseTimes HddTimes;

namespace {

constexpr uint16_t ReadPhaseBlocks = 100;
constexpr uint32_t Read64Bytes = 6553500; // 100 blocks of 65 535 bytes
constexpr uint32_t Read32Bytes = 3276800; // 100 blocks of 32 768 bytes
constexpr int32_t RandomMargin = 1000;    // records kept clear of the end of the file

int16_t DoorX(int16_t offset) { return int16_t(App.DoorRect.X + offset); }
int16_t DoorY(int16_t offset) { return int16_t(App.DoorRect.Y + offset); }

// A read phase's figure; a phase that delivered nothing was not measured.
int64_t ReadFigure(uint32_t nominal, uint32_t delivered, long double seconds) {
    const uint32_t bytes = ReadPhaseBytes(nominal, delivered);
    return bytes == 0 ? 0 : Trunc64(bytes / seconds);
}

} // namespace

std::string HddTestFileName() { return std::string(1, App.HddLetter) + ":\\testfile.tmp"; }

uint32_t ReadPhaseBytes(uint32_t nominal, uint32_t delivered) {
    return delivered + 1 >= nominal ? nominal : delivered;
}

void HddWriteTestFile(uint16_t blockSize) {
    TransferBlock block;
    File file;
    WritePhase(file, HddTestFileName(), [&] {
        for (uint16_t i = 0; i < App.HddBlocks; ++i)
            WriteAll(file, App.IoBuffer, blockSize);
    });
    block.Release();
}

uint32_t HddReadBlocks(uint16_t blockSize, uint16_t count) {
    TransferBlock block;
    File file;
    OpenFileGuard guard(file);
    Assign(file, HddTestFileName());
    Reset(file, 1);
    Seek(file, 1);
    uint32_t delivered = 0;
    StartStopwatch();
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t result = 0;
        BlockRead(file, App.IoBuffer, blockSize, result);
        delivered += result;
    }
    ReadStopwatch();
    block.Release();
    Close(file);
    return delivered;
}

void HddSequentialTest() {
    OutTextXY(DoorX(200), DoorY(40), HddTestFileName());
    // The write phase covers getting the block, creating, writing, closing and giving it back.
    StartStopwatch();
    HddWriteTestFile(IoBlockSize);
    const Real t = ReadStopwatch();
    HddTimes.Write = t;
    App.SeqResults[3] = Round64(App.HddBlocks * 65535.0L / t);

    uint32_t delivered = HddReadBlocks(IoBlockSize, ReadPhaseBlocks);
    HddTimes.Read64 = LastElapsed;
    OutTextXY(DoorX(200), DoorY(70), std::string("...Testing Hard Disk ") + App.HddLetter);
    App.SeqResults[1] = ReadFigure(Read64Bytes, delivered, LastElapsed);

    delivered = HddReadBlocks(32768, ReadPhaseBlocks);
    HddTimes.Read32 = LastElapsed;
    App.SeqResults[2] = ReadFigure(Read32Bytes, delivered, LastElapsed);
}

void HddRandomTest(std::string_view fileName) {
    HddWriteTestFile(16384);
    Randomize();
    TransferBlock block;
    File file;
    OpenFileGuard guard(file);
    Assign(file, fileName);
    Reset(file, 4);
    const int32_t records = FileSize(file);
    // An empty file (HddBlocks 0) has no 16 bytes to read anywhere: nothing is measured.
    const bool readable = records >= 4;
    StartStopwatch();
    if (readable)
        ReadRandomRecords(file, records - RandomMargin);
    Close(file);
    const Real t = ReadStopwatch();
    HddTimes.Random = t;
    App.RandResult = readable ? Round64(RandomBytes / t) : 0;
    block.Release();
}
