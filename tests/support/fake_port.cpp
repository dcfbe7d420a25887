/*
 * Simulates the caller's line on top of FakePlatform's clock. Input is a time-ordered queue of
 * (millisecond, byte) pairs, and a byte becomes readable once the clock reaches its time. The
 * constructor registers the next input and the carrier drop with the platform, so the platform's
 * waits stop exactly when the port has something to deliver. Everything sent is logged and scanned
 * for Answer triggers, whose replies are typed at the current time. Once the drop time passes,
 * reads and sends fail and the loss is flagged as raised.
 */
#include "tests/support/fake_port.h"

#include <algorithm>
#include <iterator>

namespace testing_support {

FakePort::FakePort(FakePlatform& clock) : clock_(clock) {
  // The platform keeps these callbacks, which capture this, so the port must outlive any wait the
  // platform makes.
  clock_.next_input.push_back([this] { return NextDue(); });
  clock_.next_hangup.push_back([this] { return open_ ? drop_at_ms_ : std::nullopt; });
}

std::optional<int64_t> FakePort::NextDue() const {
  std::optional<int64_t> due;
  if (open_ && !input_.empty()) due = input_.front().first;
  // The carrier drop also counts as due, so a wait for input wakes at the loss even when no byte
  // is scheduled.
  if (drop_at_ms_ && (!due || *drop_at_ms_ < *due)) due = drop_at_ms_;
  return due;
}

bool FakePort::CarrierGone() const { return drop_at_ms_ && clock_.elapsed_ms >= *drop_at_ms_; }

int16_t FakePort::SerialOpen(int16_t, int16_t, bool use_fossil) {
  ++opens;
  last_open_fossil = use_fossil;
  // A FOSSIL answer other than present is returned without opening the port; otherwise the port
  // opens, and a FOSSIL open returns the answer.
  if (use_fossil && fossil_answer != line::kFossilPresent) return fossil_answer;
  open_ = true;
  return use_fossil ? fossil_answer : 0;
}

void FakePort::SerialClose() {
  // Only a change from open to closed is counted, so repeated closes do not inflate closes.
  if (open_) ++closes;
  open_ = false;
}

// Drops only bytes already due; bytes scheduled for later stay, because the caller has not typed
// them yet.
void FakePort::PurgeInput() {
  while (!input_.empty() && input_.front().first <= clock_.elapsed_ms) input_.pop_front();
}

bool FakePort::DataAvailable() {
  if (!open_) return false;
  if (CarrierGone()) {
    raised_ = true;
    return false;
  }
  return !input_.empty() && input_.front().first <= clock_.elapsed_ms;
}

int FakePort::ReceiveChar() {
  // 0 also stands for no byte, so a due NUL byte and an empty line read the same.
  if (!DataAvailable()) return 0;
  const unsigned char c = input_.front().second;
  input_.pop_front();
  return c;
}

void FakePort::SendString(std::string_view text) {
  if (!open_) return;
  if (CarrierGone()) {
    raised_ = true;
    return;
  }
  sent.append(text);
  writes.emplace_back(text);
  if (on_send) on_send(text);
  // answered_upto_ moves the search past the last match, so one sending answers one trigger only;
  // triggers are taken in order, and a later one waits until the earlier one has matched.
  while (!answers_.empty()) {
    const size_t at = sent.find(answers_.front().first, answered_upto_);
    if (at == std::string::npos) break;
    answered_upto_ = at + answers_.front().first.size();
    // The reply is scheduled at the current time, so the door can read it at once.
    Type(answers_.front().second);
    answers_.pop_front();
  }
}

bool FakePort::Await(Reflex* reflex) {
  if (!open_) return false;
  // Sleeps until the byte at `next` comes: false when the wake-up or the
  // carrier's end comes first (the clock then stands there).
  const auto sleep_until = [this](size_t next) {
    int64_t until = clock_.line_sleep_until;
    if (drop_at_ms_) until = std::min(until, *drop_at_ms_);
    // An index past the queue means no byte comes, and the clock moves to the wake-up; with the
    // wake-up at 500 and the next byte at 300, the clock moves to 300 and the result is true.
    const bool comes = next < input_.size() && input_[next].first <= until;
    clock_.Advance((comes ? input_[next].first : until) - clock_.elapsed_ms);
    return comes;
  };
  // Every path after the open check returns true; a false from sleep_until only ends the sleep.
  if (!DataAvailable() && !sleep_until(0)) return true;
  if (reflex == nullptr) return true;
  for (size_t i = 0;; ++i) {
    // Bytes are looked at in place, not consumed; the run stops when line::SendReflex returns
    // false, when sent reaches count, or when the next byte misses the wake-up.
    if (!line::SendReflex(*this, *reflex, input_[i].second)) return true;
    reflex->read_ns = clock_.WallNs();
    if (reflex->sent >= reflex->count || !sleep_until(i + 1)) return true;
  }
}

bool FakePort::NoCarrier() { return open_ && CarrierGone(); }

void FakePort::Type(std::string_view text) { TypeAt(static_cast<double>(clock_.elapsed_ms) / 1000, text); }

void FakePort::TypeAt(double seconds, std::string_view text) {
  // Seconds are rounded to the nearest millisecond: 0.0016 becomes 2.
  const int64_t at = static_cast<int64_t>(seconds * 1000 + 0.5);
  // Keep the script in time order; text typed for the same moment stays in order.
  auto pos = std::upper_bound(input_.begin(), input_.end(), at,
                              [](int64_t t, const auto& entry) { return t < entry.first; });
  // upper_bound places the text after every entry for the same millisecond, and pos advances past
  // each inserted byte, so the bytes keep their order.
  for (char c : text) pos = std::next(input_.insert(pos, {at, static_cast<unsigned char>(c)}));
}

void FakePort::Answer(std::string trigger, std::string reply) {
  answers_.emplace_back(std::move(trigger), std::move(reply));
}

}  // namespace testing_support
