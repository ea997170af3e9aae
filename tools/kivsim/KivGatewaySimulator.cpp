/*
 * Plays a serial gateway on a pseudo-terminal: requests are "KIV", a command letter, fields and
 * two check characters; answers are lines ending in '\r'. start() opens the terminal and an
 * eventfd, then run() polls both on its own thread, appends what the master side reads to m_input
 * and lets parseInput() cut out requests. parseInput() records raw requests and unmatched bytes
 * under m_mutex, and answer() builds lines from the word, event, piece and error tables. The
 * test-side setters and queries share those tables through the same mutex, m_requestArrived wakes
 * waitForRequests(), and each parsed request takes the next queued fault.
 */
#include "KivGatewaySimulator.h"

#include "SerialModemLines.h"

#include <cerrno>
#include <algorithm>
#include <chrono>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace nb::sim {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// At most nine digits, so the value stays below 10^9 and cannot overflow int. No sign is accepted,
// and empty text fails.
std::optional<int> decimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// At most seven digits, so the value cannot exceed 0xFFFFFFF and stays within int; both letter
// cases are accepted.
std::optional<int> hexadecimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 7)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

// Two upper-case hex digits of the low byte, e.g. 5 gives "05" and 0x1AB gives "AB".
QByteArray hex2(unsigned v)
{
    return QByteArray::number(v & 0xFF, 16).toUpper().rightJustified(2, '0');
}

// More words than a block read ever asks for are not answered.
constexpr int kMaxBlockWords = 1000;

// Requests of the bad-check kind.
constexpr char kBadCheck = '!';

} // namespace

KivGatewaySimulator::KivGatewaySimulator() = default;

KivGatewaySimulator::~KivGatewaySimulator()
{
    stop();
}

// Returns true without doing anything while the thread runs. A failed eventfd closes the terminal
// again, so start() can be retried.
bool KivGatewaySimulator::start()
{
    if (m_thread.joinable())
        return true;
    if (!m_pty.open())
        return false;
    m_stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_stopFd < 0) {
        m_pty.close();
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

// Writing to the eventfd wakes the poll in run(); the join comes before the descriptors are
// closed, so the thread never polls a closed descriptor. A second call, as from the destructor,
// finds no thread and m_stopFd at -1.
void KivGatewaySimulator::stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_stopFd >= 0)
        ::close(m_stopFd);
    m_stopFd = -1;
    m_pty.close();
}

void KivGatewaySimulator::run()
{
    char buffer[512];
    for (;;) {
        // The poll has no timeout. The stop descriptor is checked first, so a stop wins over input
        // that is still pending.
        pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {m_pty.masterHandle(), POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            // Any poll error other than EINTR ends the thread for good; start() then returns true
            // while nothing is read.
            return;
        }
        if (fds[0].revents & POLLIN)
            return;
        if (fds[1].revents & POLLIN) {
            // Reads at most 512 bytes per wakeup; a read of 0 or an error is ignored and the loop
            // polls again.
            const ssize_t n = ::read(m_pty.masterHandle(), buffer, sizeof buffer);
            if (n > 0) {
                m_input.append(buffer, n);
                parseInput();
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the slave is held open; do not spin if it does.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void KivGatewaySimulator::parseInput()
{
    // m_input keeps an unfinished request between reads, so a request split over several reads is
    // still parsed whole.
    for (;;) {
        const qsizetype start = m_input.indexOf("KIV");
        if (start < 0) {
            // "K" or "KI" may be the start of the next request.
            const qsizetype keep = std::min<qsizetype>(2, m_input.size());
            {
                std::lock_guard lock(m_mutex);
                // Example: with "xxKI" buffered, "xx" goes to m_garbage and "KI" stays.
                m_garbage += m_input.left(m_input.size() - keep);
            }
            m_input.remove(0, m_input.size() - keep);
            return;
        }
        // Bytes in front of "KIV" never belong to a request and are kept as garbage for the tests.
        if (start > 0) {
            std::lock_guard lock(m_mutex);
            m_garbage += m_input.left(start);
        }
        m_input.remove(0, start);

        Request request;
        // A positive result is the whole request length including the check characters, 0 means
        // more bytes are needed, and a negative result means malformed.
        const qsizetype length = requestLength(request);
        if (length == 0) {
            // An unfinished request that another one follows was cut off.
            const qsizetype next = m_input.indexOf("KIV", 3);
            // With no later "KIV" the unfinished request waits for more input.
            if (next < 0)
                return;
            std::lock_guard lock(m_mutex);
            m_garbage += m_input.left(next);
            m_input.remove(0, next);
            continue;
        }
        // Only the "KIV" is dropped, so a request that starts inside the malformed bytes is still
        // found on the next pass.
        if (length < 0) {
            {
                std::lock_guard lock(m_mutex);
                m_garbage += m_input.left(3);
            }
            m_input.remove(0, 3);
            continue;
        }
        // The raw request is recorded and waiters are woken before the answer is written, so the
        // sleeps in answer() do not delay waitForRequests().
        const QByteArray raw = m_input.left(length);
        m_input.remove(0, length);
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(raw);
        }
        m_requestArrived.notify_all();
        // Runs on the reader thread, so an answer delay or a split answer also holds back the
        // reading of further input.
        answer(request, raw);
    }
}

// R and W: "KIV", the letter, at least four decimal address digits, a sign, five digits and the
// check; the device is address / 1000 and the id is address % 1000. Example: "KIVR01100+00003"
// gives device 1, id 100 and value 3, with the check at offsets 15 and 16 and a length of 17. T, r
// and w have a fixed 16-byte layout.
qsizetype KivGatewaySimulator::requestLength(Request& request) const
{
    const QByteArray& in = m_input;
    if (in.size() < 4)
        return 0;
    request.command = in[3];
    // The check covers everything from the command letter up to end. A mismatch does not reject
    // the request: its length is still consumed, and the command becomes kBadCheck so answer()
    // replies with error 1.
    auto checked = [&](qsizetype end) {
        // The check characters follow the text they check, which starts after "KIV".
        if (in.mid(end, 2) != checkString(QByteArrayView(in).sliced(3, end - 3)))
            request.command = kBadCheck;
        return end + 2;
    };
    switch (request.command) {
    case 'R':
    case 'W': {
        qsizetype pos = 4;
        while (pos < in.size() && isDigit(in[pos]))
            ++pos;
        if (pos == in.size())
            return 0;
        const auto address = decimal(QByteArrayView(in).sliced(4, pos - 4));
        // Fewer than four address digits, more than nine, or no sign after the digits makes the
        // request malformed.
        if (pos - 4 < 4 || !address || (in[pos] != '+' && in[pos] != '-'))
            return -1;
        if (in.size() < pos + 8)
            return 0;
        const auto value = decimal(QByteArrayView(in).sliced(pos + 1, 5));
        if (!value)
            return -1;
        request.device = *address / 1000;
        request.id = *address % 1000;
        request.value = in[pos] == '-' ? -*value : *value;
        return checked(pos + 6);
    }
    case 'T': {
        if (in.size() < 16)
            return 0;
        // T: a four-digit piece id at 4, four piece characters at 8 and a two-character device at
        // 12, which is trimmed, so a space-padded device such as " 1" is accepted.
        const auto piece = decimal(QByteArrayView(in).sliced(4, 4));
        const auto device = decimal(QByteArrayView(in).sliced(12, 2).trimmed());
        if (!piece || !device)
            return -1;
        request.id = *piece;
        request.device = *device;
        request.piece = in.mid(8, 4);
        return checked(14);
    }
    case 'r':
    case 'w': {
        if (in.size() < 16)
            return 0;
        // r and w: a four-digit hex id and value, then a two-digit decimal device, which is not
        // trimmed here, unlike T.
        const auto id = hexadecimal(QByteArrayView(in).sliced(4, 4));
        const auto value = hexadecimal(QByteArrayView(in).sliced(8, 4));
        const auto device = decimal(QByteArrayView(in).sliced(12, 2));
        if (!id || !value || !device)
            return -1;
        request.id = *id;
        request.value = *value;
        request.device = *device;
        return checked(14);
    }
    default:
        return -1;
    }
}

// Called only by answer() with m_mutex held; faults are taken in the order injectFault() queued
// them.
std::optional<KivGatewaySimulator::FaultSpec> KivGatewaySimulator::takeFault()
{
    if (m_faults.empty())
        return std::nullopt;
    const FaultSpec f = m_faults.front();
    m_faults.pop_front();
    return f;
}

// Checked in this order: silence, bad check, error-answer fault, unknown device, configured error
// for the device and id, then the normal answer. The fault is taken before this, so a fault that
// does not apply, such as WrongEcho on a read, is used up anyway.
void KivGatewaySimulator::answer(const Request& r, const QByteArray& /*raw*/)
{
    std::vector<QByteArray> lines;
    std::optional<FaultSpec> fault;
    int delay = 0;
    {
        std::lock_guard lock(m_mutex);
        fault = takeFault();
        delay = m_answerDelayMs;
        auto is = [&](Fault f) { return fault && fault->fault == f; };
        // Error lines carry no semicolon and no check characters.
        auto errorLine = [](char code) { return QByteArray("ERR ") + code + '\r'; };

        if (is(Fault::Silence)) {
            return;
        } else if (r.command == kBadCheck) {
            lines.push_back(errorLine('1'));
        } else if (is(Fault::ErrorAnswer)) {
            lines.push_back(errorLine(static_cast<char>(fault->param)));
        } else if (!m_devices.count(r.device)) {
            lines.push_back(errorLine(m_unknownDeviceCode));
        } else if (auto e = m_errorAnswers.find({r.device, r.id}); e != m_errorAnswers.end()) {
            lines.push_back(errorLine(e->second));
        } else {
            // Answer lines are numbered from 0, or from the fault's parameter under WrongIndex.
            const int first = is(Fault::WrongIndex) ? fault->param : 0;
            // A word that was never set reads as 0.
            auto wordOf = [&](int id) {
                auto w = m_words.find({r.device, id});
                return w == m_words.end() ? uint16_t{0} : w->second;
            };
            const auto eventId = m_eventMemoryIds.find(r.device);
            const bool eventWord = eventId != m_eventMemoryIds.end() && eventId->second == r.id;
            switch (r.command) {
            case 'R':
                for (int i = 0; i < std::min(r.value, kMaxBlockWords); ++i) {
                    uint16_t v = wordOf(r.id + i);
                    // setStatus() stores device − 1 in the low three bits, while this puts in
                    // device & 7, so the answer carries a different device number.
                    if (is(Fault::OtherDevice) && r.id + i == m_visValuesStartId)
                        v = static_cast<uint16_t>((v & ~7u) | (static_cast<unsigned>(r.device) & 7u));
                    lines.push_back(valueLine(first + i, v));
                }
                break;
            case 'W':
                // Writing 1 to the event-memory id is not stored: it sends the events numbered
                // from 1, then "end\r". A dropped event leaves the numbers of the others
                // unchanged.
                if (eventWord && r.value == 1) {
                    const auto& events = m_events[r.device];
                    for (size_t i = 0; i < events.size(); ++i) {
                        const int sequence = static_cast<int>(i) + 1;
                        if (is(Fault::DropEvent) && fault->param == sequence)
                            continue;
                        lines.push_back(eventLine(sequence, events[i]));
                    }
                    lines.push_back("end\r");
                    break;
                }
                // Writing 2 clears the events; any other value, at the event id as well, is stored
                // as an ordinary word, cut to 16 bits.
                if (eventWord && r.value == 2)
                    m_events[r.device].clear();
                else
                    m_words[{r.device, r.id}] = static_cast<uint16_t>(r.value);
                lines.push_back(valueLine(first, is(Fault::WrongEcho) ? fault->param : r.value));
                break;
            case 'T':
                // The piece is kept per device and piece id for textPiece(), and the answer
                // carries value 0.
                m_pieces[{r.device, r.id}] = r.piece;
                lines.push_back(valueLine(first, 0));
                break;
            case 'r':
                lines.push_back(valueLine(first, wordOf(r.id)));
                break;
            case 'w':
                m_words[{r.device, r.id}] = static_cast<uint16_t>(r.value);
                lines.push_back(valueLine(first, is(Fault::WrongEcho) ? fault->param : r.value));
                break;
            default:
                break;
            }
        }
        // Only the first line is spoilt: its first check character swaps between '!' and '"', so
        // it never matches.
        if (!lines.empty() && is(Fault::BadChecksum)) {
            QByteArray& line = lines.front();
            const qsizetype semicolon = line.indexOf(';');
            if (semicolon >= 0 && semicolon + 1 < line.size())
                line[semicolon + 1] = static_cast<char>(line[semicolon + 1] == '!' ? '"' : '!');
        }
        // Cuts the first line at the semicolon, dropping the check characters but keeping the
        // '\r'.
        if (!lines.empty() && is(Fault::NoSemicolon)) {
            QByteArray& line = lines.front();
            const qsizetype semicolon = line.indexOf(';');
            if (semicolon >= 0)
                line = line.left(semicolon) + '\r';
        }
    }
    // The lock has been released, so test-side calls are not blocked during the delay or the
    // writes.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const bool split = fault && fault->fault == Fault::Split;
    for (const QByteArray& line : lines)
        send(line, split);
}

void KivGatewaySimulator::send(const QByteArray& line, bool split)
{
    auto writeAll = [this](QByteArrayView bytes) { PseudoTerminal::writeAll(m_pty.masterHandle(), bytes, m_stopFd); };
    // Split sends each line in two halves 20 ms apart, so a reader must put the line back together
    // from two reads.
    if (split && line.size() > 1) {
        writeAll(QByteArrayView(line).first(line.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeAll(QByteArrayView(line).sliced(line.size() / 2));
    } else {
        writeAll(line);
    }
}

// Adds all bytes and takes the high and low byte of the sum; a byte of 0x80 or more is folded to
// 255 − byte, and 32 is added to each. Example: "1:+00005;" sums to 454 = 0x1C6, giving high 1 →
// '!' and low 198 → 57 → 'Y'.
QByteArray KivGatewaySimulator::checkString(QByteArrayView text)
{
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    unsigned high = (sum >> 8) & 0xFF;
    unsigned low = sum & 0xFF;
    if (high >= 0x80)
        high = 255 - high;
    if (low >= 0x80)
        low = 255 - low;
    QByteArray check;
    check.append(static_cast<char>(high + 32));
    check.append(static_cast<char>(low + 32));
    return check;
}

// Always a '+' sign and five zero-padded digits of the value cut to 16 bits, so -1 is sent as
// 65535; the check covers the body up to and including ';'. Example: number 1 and value 5 give
// "1:+00005;!Y\r".
QByteArray KivGatewaySimulator::valueLine(int number, int value)
{
    const QByteArray body = QByteArray::number(number) + ":+"
        + QByteArray::number(static_cast<uint16_t>(value)).rightJustified(5, '0') + ';';
    return body + checkString(body) + '\r';
}

QByteArray KivGatewaySimulator::eventLine(int sequence, const Event& event)
{
    // The sequence is four upper-case hex digits, then ':' and the type as two hex digits; each
    // data byte follows as a space and two hex digits.
    QByteArray body = QByteArray::number(sequence & 0xFFFF, 16).toUpper().rightJustified(4, '0') + ':' + hex2(event.type);
    for (uint8_t b : event.data)
        body += ' ' + hex2(b);
    body += ';';
    return body + checkString(body) + '\r';
}

void KivGatewaySimulator::addDevice(int device)
{
    std::lock_guard lock(m_mutex);
    m_devices.insert(device);
}

void KivGatewaySimulator::removeDevice(int device)
{
    std::lock_guard lock(m_mutex);
    m_devices.erase(device);
}

void KivGatewaySimulator::setUnknownDeviceCode(char code)
{
    std::lock_guard lock(m_mutex);
    m_unknownDeviceCode = code;
}

void KivGatewaySimulator::setWord(int device, int id, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    m_words[{device, id}] = value;
}

uint16_t KivGatewaySimulator::word(int device, int id) const
{
    std::lock_guard lock(m_mutex);
    auto w = m_words.find({device, id});
    return w == m_words.end() ? uint16_t{0} : w->second;
}

void KivGatewaySimulator::setStatus(int device, bool ready, uint16_t bits)
{
    std::lock_guard lock(m_mutex);
    // Bit 15 is ready, bits 3 to 14 come from bits, and bits 0 to 2 hold device − 1. Example:
    // device 3, ready, bits 0x0010 give 0x8012.
    const auto value = static_cast<uint16_t>((bits & 0x7FF8u) | (ready ? 0x8000u : 0u)
                                             | (static_cast<unsigned>(device - 1) & 7u));
    m_words[{device, m_visValuesStartId}] = value;
}

void KivGatewaySimulator::setVisValuesStartId(int id)
{
    std::lock_guard lock(m_mutex);
    m_visValuesStartId = id;
}

void KivGatewaySimulator::setErrorAnswer(int device, int id, char code)
{
    std::lock_guard lock(m_mutex);
    m_errorAnswers[{device, id}] = code;
}

void KivGatewaySimulator::clearErrorAnswer(int device, int id)
{
    std::lock_guard lock(m_mutex);
    m_errorAnswers.erase({device, id});
}

void KivGatewaySimulator::setEventMemoryId(int device, int id)
{
    std::lock_guard lock(m_mutex);
    m_eventMemoryIds[device] = id;
}

void KivGatewaySimulator::setEvents(int device, const std::vector<Event>& events)
{
    std::lock_guard lock(m_mutex);
    m_events[device] = events;
}

size_t KivGatewaySimulator::eventCount(int device) const
{
    std::lock_guard lock(m_mutex);
    auto e = m_events.find(device);
    return e == m_events.end() ? 0 : e->second.size();
}

QByteArray KivGatewaySimulator::textPiece(int device, int pieceId) const
{
    std::lock_guard lock(m_mutex);
    auto p = m_pieces.find({device, pieceId});
    return p == m_pieces.end() ? QByteArray() : p->second;
}

void KivGatewaySimulator::setAnswerDelay(int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_answerDelayMs = milliseconds;
}

void KivGatewaySimulator::sendRaw(const QByteArray& bytes)
{
    send(bytes, false);
}

bool KivGatewaySimulator::setModemLines(unsigned lines)
{
    return SerialModemLines::inject(devicePath(), lines);
}

// Appends count copies, each used by one request; a count of 0 or less queues nothing.
void KivGatewaySimulator::injectFault(Fault fault, int count, int param)
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_faults.push_back({fault, param});
}

void KivGatewaySimulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<QByteArray> KivGatewaySimulator::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t KivGatewaySimulator::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void KivGatewaySimulator::clearRequests()
{
    std::lock_guard lock(m_mutex);
    // The garbage is cleared along with the requests, so a test checks only what arrived after
    // this call.
    m_requests.clear();
    m_garbage.clear();
}

bool KivGatewaySimulator::waitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Returns true as soon as n requests have been recorded, false if the timeout passes first;
    // parseInput() does the notifying.
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= n; });
}

QByteArray KivGatewaySimulator::garbage() const
{
    std::lock_guard lock(m_mutex);
    return m_garbage;
}

} // namespace nb::sim
