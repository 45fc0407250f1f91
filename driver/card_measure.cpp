// CCardHardware: the peak meters, and the external-rate measurement. The card has no rate
// detector the driver can read: the poll thread opens a 250 ms window in which the record-0 DMA
// counts frames, and the count is scaled by a factor calibrated over the first ten windows after
// start that no client disturbs, against the card's own clock at the rate it runs at. Calibration
// never programs the card: the rate and the clock stay what the user and the clients set. An
// external clock chosen before calibration could finish is measured meanwhile on windows timed by
// the interrupt time (which counts the window's overrun of its 250 ms too), so that the card has
// a rate on that clock at once; calibration starts over once the card's own clock is back.
#include "card_hardware.h"

#include "card_registers.h"

using namespace hwregs;

namespace {
// The factor makes a window's count 1.02 times the rate it was counted at: 44982000 for a
// calibration at 44100 Hz.
constexpr ULONGLONG kCalibrationTargetPerHz = 1020;
constexpr ULONG kCalibrationMinimum = 10000;
constexpr ULONG kVotes = 4;
constexpr ULONG kVotesToWin = 3;
constexpr ULONG kNoSignalLimit = 5000;  // measured values up to this mean no signal
constexpr ULONG kKnownRates[] = {96000, 88200, 48000, 44100, 32000, 24000, 22050, 16000};
constexpr ULONG kReplaced = 0xFFFFFFFF;

// Frames the DMA has moved within the current half of its buffer, from its remaining count.
ULONG FramesIntoHalf(ULONG bufferBytes, ULONG remainingCount) {
    if (bufferBytes < 8) return 0;  // no buffer yet: nothing to divide by
    return ((bufferBytes - 4 - 4 * remainingCount) % (bufferBytes / 2)) / 8;
}

// The frame of its buffer the DMA is at, from its remaining count.
ULONG FrameInBuffer(ULONG bufferBytes, ULONG remainingCount) {
    if (bufferBytes < 8) return 0;
    return ((bufferBytes - 4 - 4 * remainingCount) % bufferBytes) / 8;
}

// Frames a client's record DMA moved since the window opened at `startFrame`. Its period is the
// client's notification interval, which need not be half its buffer nor divide it, so the
// interrupts alone give the count only to within a period: the positions give it exactly within
// one buffer, and the interrupts how many whole buffers lie in between.
ULONG ClientFrames(ULONG bufferBytes, ULONG startFrame, ULONG remainingCount, ULONG periodRegister, ULONG interrupts) {
    const ULONG bufferFrames = bufferBytes / 8;
    if (bufferFrames == 0) return 0;
    const ULONG at = FrameInBuffer(bufferBytes, remainingCount);
    const ULONG moved = (at + bufferFrames - startFrame % bufferFrames) % bufferFrames;
    const ULONGLONG roughly = ULONGLONG(interrupts) * ((periodRegister + 1) / 2);
    const ULONGLONG wraps = roughly > moved ? (roughly - moved + bufferFrames / 2) / bufferFrames : 0;
    return ULONG(moved + wraps * bufferFrames);
}

// Calibration counts on the card's internal clock at the rate code its first window found. A
// client's DMA takes the record engine or the card; the external clock or another rate makes the
// windows count something else: such windows add nothing, and calibration starts over.
bool ClientDmaRuns(const CCardHardware& hw) { return hw.m_bPlayBusy || hw.m_bRecordBusy; }
bool CalibrationRateHeld(CCardHardware& hw) {
    return hw.m_dwClockSource == 0 && hw.ReadRegister(CARD_BANK_MULTITRACK, mt::kRate, 1) == hw.m_Measure.SavedRateCode;
}
void RestartCalibration(CCardHardware& hw) { hw.m_Measure.SampleIndex = 0; }

// The known rate a scaled count f stands for: the first within 4 %; else 0 for a count above the
// no-signal limit and 1 (no signal) up to it.
ULONG KnownRate(ULONG f) {
    for (ULONG rate : kKnownRates)
        if (rate * 96 / 100 <= f && f <= rate * 104 / 100) return rate;
    return f > kNoSignalLimit ? 0 : 1;
}

// The samples change meaning between calibration and timed votes: the table starts over.
void SwitchSamples(CCardHardware& hw, bool timed) {
    if ((hw.m_Measure.Timed != 0) == timed) return;
    hw.m_Measure.Timed = timed ? 1 : 0;
    hw.m_Measure.SampleIndex = 0;
}

// Four samples vote: the value at least three of them have becomes the external rate (and the
// card's rate, when it is one).
void Vote(CCardHardware& hw) {
    const ULONG* samples = hw.m_Measure.Samples;
    hw.m_Measure.SampleIndex = 0;
    ULONG winner = 0, votes = 0;
    for (ULONG i = 0; i < kVotes; ++i) {
        ULONG n = 0;
        for (ULONG j = 0; j < kVotes; ++j) n += samples[j] == samples[i];
        if (n > votes) winner = samples[i], votes = n;
    }
    if (votes >= kVotesToWin) {
        hw.m_dwExternalRate = winner;
        if (winner > kNoSignalLimit) hw.m_dwCurrentRate = winner;
    }
}
}  // namespace

void CCardHardware::ReadPeakMeters(PULONG Values) {
    // The index and value registers are one pair: two readers must not interleave.
    Lock();
    for (ULONG i = 0; i < kPeakMeterCount; ++i) {
        WriteRegister(CARD_BANK_MULTITRACK, mt::kPeakIndex, i, 1);
        Values[i] = ReadRegister(CARD_BANK_MULTITRACK, mt::kPeakValue, 1);
    }
    Unlock();
}

void CCardHardware::PollExternalRate(ULONG Phase) {
    CWaveMiniport* wave = m_pAdapter->GetWaveMiniport();
    if (!wave) return;
    if (m_dwClockSource == 0 && (!m_bCalibrating || m_Measure.Timed)) {
        m_dwExternalRate = 0;
        // The clock went internal while a window was open: stop the window's own DMA, which would
        // otherwise run on and keep a client's record start from taking effect.
        AbandonMeasureWindow();
        if (!m_bCalibrating) return;
    }
    if (Phase == 1) OpenMeasureWindow();
    else if (m_bMeasureArmed) {
        if (!m_bRecordBusy) StopDma(mt::kDmaRecord, DMA_NO_MIRROR, DMA_UNTRACKED);
        // A record stream that opened meanwhile set the engine up for itself and stopped it.
        const bool engineTaken = !m_bRecordBusyAtArm && (EnginesTaken(CARD_ENGINE_RECORD) || WaveRecordStreamOpen(wave));
        if (m_Measure.Timed) {
            // A timed window on the external clock while calibration waits.
            if (m_bRecordBusy == m_bRecordBusyAtArm && !engineTaken) {
                m_Measure.Samples[m_Measure.SampleIndex++] = MeasureTimed();
                if (m_Measure.SampleIndex == kVotes) Vote(*this);
            }
        } else if (m_bCalibrating && (ClientDmaRuns(*this) || !CalibrationRateHeld(*this))) {
            // A client started, or the rate or the clock changed meanwhile: the window did not
            // count at the calibration's rate throughout.
            RestartCalibration(*this);
        } else if (m_bRecordBusy == m_bRecordBusyAtArm && !engineTaken) {  // else a client spoilt the count
            if (m_Measure.SampleIndex >= kMeasureSamples) m_Measure.SampleIndex = 0;
            m_Measure.Samples[m_Measure.SampleIndex++] = MeasureOnce();
            if (m_bCalibrating && m_Measure.SampleIndex == kMeasureSamples) {
                const ULONG average = AverageCalibration();
                m_Measure.SampleIndex = 0;
                m_bCalibrating = 0;
                const ULONGLONG target = kCalibrationTargetPerHz * RateOfCode(m_Measure.SavedRateCode);
                if (average > kCalibrationMinimum && target) m_Measure.CalibrationFactor = ULONG(target / average);
            } else if (!m_bCalibrating && m_Measure.SampleIndex == kVotes) {
                Vote(*this);
            }
        }
    }
    if (Phase != 1) CloseMeasureWindow();
}

void CCardHardware::OpenMeasureWindow() {
    // Calibration counts only on the card's own clock; on the external clock the windows are timed.
    const bool timed = m_bCalibrating && m_dwClockSource != 0;
    SwitchSamples(*this, timed);
    if (m_bCalibrating && !timed && ClientDmaRuns(*this)) {
        // No calibration window while a client holds the card.
        RestartCalibration(*this);
        return;
    }
    // An open record stream (or an acquired ASIO engine) that does not run yet has set the engine up
    // for itself and starts it when it will: it is not the measurement's to program.
    if (!m_bRecordBusy && (EnginesTaken(CARD_ENGINE_RECORD) || WaveRecordStreamOpen(m_pAdapter->GetWaveMiniport())))
        return;
    m_bMeasureArmed = 1;
    m_dwRecordIrqCount = 0;
    // The rate calibration counts at: the card's, as it is.
    if (m_bCalibrating && !m_Measure.Timed && m_Measure.SampleIndex == 0)
        m_Measure.SavedRateCode = ReadRegister(CARD_BANK_MULTITRACK, mt::kRate, 1);
    m_Measure.OpenTime = KeQueryInterruptTime();
    m_bRecordBusyAtArm = m_bRecordBusy;
    if (m_bRecordBusy) {
        // A client records: count on its DMA from where it is now.
        m_Measure.StartFrame = FrameInBuffer(m_Measure.BufferBytes, ReadRegister(CARD_BANK_MULTITRACK, mt::kRecordSize, 2));
        return;
    }
    m_Measure.StartFrame = 0;
    PHYSICAL_ADDRESS address{};
    ULONG bytes = 0;
    if (!GetWaveRecordDmaView(m_pAdapter->GetWaveMiniport(), &address, &bytes)) bytes = 0;
    m_Measure.BufferBytes = bytes;
    if (bytes < 8) return;  // nothing to run the DMA on: the window measures 0
    Lock();
    WriteRegister(CARD_BANK_MULTITRACK, mt::kRecordAddress, address.LowPart, 4);
    WriteRegister(CARD_BANK_MULTITRACK, mt::kRecordSize, bytes / 4 - 1, 2);
    WriteRegister(CARD_BANK_MULTITRACK, mt::kRecordPeriod, bytes / 8 - 1, 2);
    Unlock();
    StartDma(mt::kDmaRecord, DMA_NO_MIRROR, DMA_UNTRACKED, 0);
}

void CCardHardware::CloseMeasureWindow() { m_bMeasureArmed = 0; }

void CCardHardware::AbandonMeasureWindow() {
    if (m_bMeasureArmed && !m_bRecordBusyAtArm && !m_bRecordBusy) StopDma(mt::kDmaRecord, DMA_NO_MIRROR, DMA_UNTRACKED);
    CloseMeasureWindow();
}

void CCardHardware::StopEveryDma() {
    Lock();
    if (ReadRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, 1)) WriteRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, 0, 1);
    Unlock();
}

namespace {
// Frames the window's DMA moved since it opened.
ULONG WindowFrames(CCardHardware& hw) {
    const ULONG bytes = hw.m_Measure.BufferBytes;
    const ULONG count = hw.ReadRegister(CARD_BANK_MULTITRACK, mt::kRecordSize, 2);
    if (hw.m_bRecordBusyAtArm) {
        const ULONG period = hw.ReadRegister(CARD_BANK_MULTITRACK, mt::kRecordPeriod, 2);
        return ClientFrames(bytes, hw.m_Measure.StartFrame, count, period, hw.m_dwRecordIrqCount);
    }
    return (bytes / 16) * hw.m_dwRecordIrqCount + FramesIntoHalf(bytes, count) - hw.m_Measure.StartFrame;
}
}  // namespace

ULONG CCardHardware::MeasureOnce() {
    if (m_Measure.BufferBytes < 8) return 0;
    const ULONG f = WindowFrames(*this) * m_Measure.CalibrationFactor / 50;
    if (m_bCalibrating) return f ? f : 1;
    return KnownRate(f);
}

ULONG CCardHardware::MeasureTimed() {
    if (m_Measure.BufferBytes < 8) return 0;
    // The count scaled as calibration scales it, 1.02 times the frames per second.
    const ULONGLONG elapsed = KeQueryInterruptTime() - m_Measure.OpenTime;  // 100 ns units
    if (elapsed == 0) return 1;
    const ULONGLONG f = ULONGLONG(WindowFrames(*this)) * kCalibrationTargetPerHz * 10'000ULL / elapsed;
    return KnownRate(f > 0xFFFFFFFFULL ? 0xFFFFFFFF : ULONG(f));
}

ULONG CCardHardware::AverageCalibration() {
    ULONG* samples = m_Measure.Samples;
    // A sample that disagrees by more than 1 % with more than five others is dropped; later
    // comparisons see it dropped.
    for (ULONG i = 0; i < kMeasureSamples; ++i) {
        ULONG disagreements = 0;
        for (ULONG j = 0; j < kMeasureSamples; ++j) {
            const ULONGLONG b = samples[j], s = samples[i];
            if (s > b + b / 100 || s < b - b / 100) ++disagreements;
        }
        if (disagreements > 5) samples[i] = kReplaced;
    }
    ULONGLONG sum = 0;
    ULONG kept = 0;
    for (ULONG i = 0; i < kMeasureSamples; ++i)
        if (samples[i] != kReplaced) sum += samples[i], ++kept;
    return kept ? ULONG(sum / kept) : 1;
}
