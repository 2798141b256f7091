/*
 * Keeps the state of one simulated printer and changes it as parsed commands run. execute() hands
 * the items one by one to executeOne(), which works on the store in spec, collects output in the
 * outcome or appends print data to printed; most Do items go on to doAction(). Items affect later
 * ones: an unlock permits key writes, a certificate action redirects the next data, and a reset
 * can make the device unreachable and so end the run. Nothing here locks, so callers must
 * serialise access.
 */
#include "virtual_device.h"

#include "label_storage.h"

#include "zuno_sim/codes.h"

#include <algorithm>
#include <set>
#include <utility>

namespace zuno_sim {
namespace {

const std::set<std::string>& builtInActions() {
  static const std::set<std::string> names = {"unlock_para",     "save_param_zone",  "reset_printer",
                                              "wifi_client_key", "wifi_client_cert", "wifi_root_ca"};
  return names;
}

// These action names also serve as the names in spec.values under which the received data is
// stored.
bool isCertificateAction(const std::string& name) {
  return name == "wifi_client_key" || name == "wifi_client_cert" || name == "wifi_root_ca";
}

// Looks only for a begin marker with an end marker after it; labels and content are not compared.
bool looksLikePem(const Bytes& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const auto begin = text.find("-----BEGIN ");
  return begin != std::string::npos && text.find("-----END ", begin) != std::string::npos;
}

const std::vector<ProgressStep>& defaultProgress() {
  static const std::vector<ProgressStep> steps = {{702, "0"}, {702, "50"}, {0, "100"}};
  return steps;
}

}  // namespace

// Seeds the member, since the parameter has been moved from.
VirtualDevice::VirtualDevice(DeviceSpec s) : spec(std::move(s)) { seedStore(spec); }

// No timer ends a restart; it ends when someone asks after the time is over or the allowed
// refusals are used up. With restartOpenAttempts 2, two refused opens bring the counter to 0 and
// the next call answers false, even before the time. With 0, only the time counts.
bool VirtualDevice::restarting(Clock::time_point now) {
  if (!_restartUntil) return false;
  if (now >= *_restartUntil || (spec.restartOpenAttempts > 0 && _restartOpensLeft <= 0)) {
    _restartUntil.reset();
    return false;
  }
  return true;
}

void VirtualDevice::finishRestart() { _restartUntil.reset(); }

void VirtualDevice::countRefusedOpen() {
  if (_restartUntil && _restartOpensLeft > 0) --_restartOpensLeft;
}

void VirtualDevice::setPresent(bool present) {
  // Only the change from present to absent counts; repeating false does not raise the generation
  // again.
  if (spec.present && !present) ++generation;
  spec.present = present;
}

// Unlocking, unread output and an awaited certificate are lost; the store in spec, the printed
// data and the action list survive.
void VirtualDevice::startRestart(Clock::time_point now) {
  ++counters.restarts;
  ++generation;
  unlocked = false;
  pendingOutput.clear();
  _receiveTarget.clear();
  _restartUntil = now + spec.restartTime;
  _restartOpensLeft = spec.restartOpenAttempts;
}

VirtualDevice::Outcome VirtualDevice::execute(const std::vector<command::Item>& items, Clock::time_point now) {
  Outcome outcome;
  for (const command::Item& item : items) {
    // Checked before each item, since a reset_printer earlier in the list can take the device
    // away. Stopping here is no refusal: the code and the answer so far are kept.
    if (!reachable(now)) break;
    outcome.code = executeOne(item, outcome, now);
    if (outcome.code != code::ok) {
      // A refusal discards the answers of earlier items, but not their effects on the store.
      outcome.answer.clear();
      break;
    }
  }
  return outcome;
}

int VirtualDevice::executeOne(const command::Item& item, Outcome& outcome, Clock::time_point now) {
  using command::Verb;
  // Appends, so that several reads in one command return their bytes one after another.
  auto answer = [&](const Bytes& bytes) {
    outcome.answer.insert(outcome.answer.end(), bytes.begin(), bytes.end());
    outcome.answered = true;
  };
  switch (item.verb) {
    case Verb::Data:
      if (!_receiveTarget.empty()) {
        // Cleared before the check, so data that is refused also ends the transfer and the next
        // data is treated normally.
        const std::string target = std::exchange(_receiveTarget, std::string());
        outcome.answered = true;
        if (!looksLikePem(item.bytes)) return code::fileDataError;
        spec.values[target] = item.bytes;
        return code::ok;
      }
      if (!spec.labelLanguage.empty()) {
        // No value means the bytes were not taken as a storage command and are printed; an empty
        // value means they were, with nothing to send back.
        if (const std::optional<Bytes> stored = label_storage::execute(spec, item.bytes)) {
          if (!stored->empty()) answer(*stored);
          else outcome.answered = true;
          return code::ok;
        }
      }
      printed.insert(printed.end(), item.bytes.begin(), item.bytes.end());
      return code::ok;
    case Verb::EscPosName:
      if (!spec.escposName.empty()) {
        // The name AB goes out as 5f 41 42 00. Without a name the request is accepted but gets no
        // answer.
        Bytes name{0x5f};
        name.insert(name.end(), spec.escposName.begin(), spec.escposName.end());
        name.push_back(0);
        answer(name);
      }
      return code::ok;
    case Verb::EscPosVersion:
      // GS I A (n = 65): the firmware version, "_" first and NUL last; a device without a
      // version ignores the request.
      if (!spec.version.empty()) {
        Bytes version{0x5f};
        version.insert(version.end(), spec.version.begin(), spec.version.end());
        version.push_back(0);
        answer(version);
      }
      return code::ok;
    case Verb::NvGraphicsList: {
      if (spec.escposName.empty()) {
        printed.insert(printed.end(), item.bytes.begin(), item.bytes.end());
        return code::ok;
      }
      Bytes list{0x37, 0x72, 0x40};
      // Keys follow each other without a separator: AA and BB give 37 72 40 41 41 42 42 00.
      for (const std::string& key : spec.nvGraphics) list.insert(list.end(), key.begin(), key.end());
      list.push_back(0);
      answer(list);
      return code::ok;
    }
    case Verb::NvGraphicsDeleteAll:
    case Verb::NvGraphicsDelete: {
      // Only an ESC/POS device keeps NV graphics; others take the request as print data.
      if (spec.escposName.empty()) {
        printed.insert(printed.end(), item.bytes.begin(), item.bytes.end());
        return code::ok;
      }
      if (item.verb == Verb::NvGraphicsDeleteAll) {
        spec.nvGraphics.clear();
      } else {
        // The key is the last two bytes of the request, so the item must hold at least two.
        const std::string key(item.bytes.end() - 2, item.bytes.end());
        spec.nvGraphics.erase(std::remove(spec.nvGraphics.begin(), spec.nvGraphics.end(), key), spec.nvGraphics.end());
      }
      return code::ok;
    }
    case Verb::GetVal: {
      const std::string& name = item.args[0];
      if (name == "printer_status") {
        answer(spec.status);
        return code::ok;
      }
      const auto it = spec.values.find(name);
      if (it != spec.values.end()) {
        answer(it->second);
        return code::ok;
      }
      // An open store answers an unknown name with a single zero byte and does not create the
      // entry.
      if (!spec.openStore) return code::notFound;
      answer(Bytes{0});
      return code::ok;
    }
    case Verb::SetVal: {
      const std::string& name = item.args[0];
      // Tested before existence, so a read-only name missing from the store gives writeRefused,
      // not notFound.
      if (spec.readOnlyValues.count(name)) return code::writeRefused;
      const auto it = spec.values.find(name);
      if (it == spec.values.end() && !spec.openStore) return code::notFound;
      spec.values[name] = Bytes(item.args[1].begin(), item.args[1].end());
      outcome.answered = true;
      return code::ok;
    }
    case Verb::GetKey: {
      const auto it = spec.keys.find(item.keyId);
      if (it == spec.keys.end()) {
        if (!spec.openStore) return code::notFound;
        answer(Bytes(static_cast<std::size_t>(item.length), 0));
        return code::ok;
      }
      // The requested length must match exactly; a key is neither cut nor padded.
      if (it->second.size() != static_cast<std::size_t>(item.length)) return code::lengthError;
      answer(it->second);
      return code::ok;
    }
    case Verb::SetKey: {
      const auto it = spec.keys.find(item.keyId);
      if (it == spec.keys.end() && !spec.openStore) return code::notFound;
      if (it != spec.keys.end() && it->second.size() != static_cast<std::size_t>(item.length)) return code::lengthError;
      // Comes last, so a missing key or a wrong length is reported even while the device is
      // locked.
      if (spec.requireUnlock && !unlocked) return code::writeRefused;
      spec.keys[item.keyId] = item.bytes;
      outcome.answered = true;
      return code::ok;
    }
    case Verb::Do:
      outcome.answered = true;
      // Handled here because it sends data back, and doAction() has no access to the outcome.
      if (item.args[0] == "disp_configuration") {
        if (spec.configurationReport.empty()) return code::notFound;
        actions.push_back(item.args[0]);
        answer(Bytes(spec.configurationReport.begin(), spec.configurationReport.end()));
        return code::ok;
      }
      return doAction(item, now);
  }
  return code::commandMalformed;
}

int VirtualDevice::doAction(const command::Item& item, Clock::time_point now) {
  const std::string& name = item.args[0];
  // Refused names are not recorded, so actions lists accepted ones only. Names known just from
  // spec.actions are recorded without further effect.
  if (!builtInActions().count(name) && !spec.actions.count(name)) return code::notFound;
  std::string line = name;
  for (std::size_t i = 1; i < item.args.size(); ++i) line += " " + item.args[i];
  actions.push_back(line);
  if (name == "unlock_para") unlocked = true;
  if (isCertificateAction(name)) _receiveTarget = name;
  if (name == "reset_printer") startRestart(now);
  return code::ok;
}

void VirtualDevice::startProgress() { _progressStep = 0; }

// Gives nothing before startProgress(). With the three default steps the index runs 0, 1, 2, and
// the stored 3 is then cut back to 2, so the last step repeats.
std::optional<ProgressStep> VirtualDevice::pollProgress() {
  if (!_progressStep) return std::nullopt;
  const auto& steps = spec.progress.empty() ? defaultProgress() : spec.progress;
  const std::size_t index = std::min(*_progressStep, steps.size() - 1);
  _progressStep = index + 1;
  return steps[index];
}

}  // namespace zuno_sim
