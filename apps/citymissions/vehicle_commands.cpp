// Script control of the player's vehicle and expectations about racers:
//   throttle V          the driver's throttle axis, -1 (reverse) .. 1
//   steer V             the steering axis, -1 (left) .. 1 (right)
//   brake V             the brake axis, 0 .. 1
//   nitro [on|off]      boost held (bike) or hand brake (car); on by default
//   lift V              the helicopter's climb axis, -1 .. 1
//   expect speed PATH MIN MAX     the vehicle on PATH moves at MIN..MAX m/s
//   expect lap PATH N             the racer on PATH has completed N laps
//   expect checkpoint PATH N      the racer's progress count is N
// The axes stay as set until the script sets them again, as a held control.
#include <cmath>
#include <string>
#include <vector>

#include "expectations.h"
#include "packages/motorbike/motorbike.h"
#include "packages/spline_mover/spline_mover.h"
#include "packages/vehicle_physics/driver_input.h"
#include "packages/vehicle_physics/vehicle_physics.h"
#include "platform/host.h"
#include "platform/input.h"
#include "script_parser.h"
#include "vehicles/DirectionController.h"
#include "vehicles/TriggerDetector.h"

namespace cm::script {
namespace {

bool Number(const Token& t, double& out) {
  if (t.quoted) return false;
  char* end = nullptr;
  out = std::strtod(t.text.c_str(), &end);
  return end && !*end && std::isfinite(out);
}

// One axis command: `NAME V` with V in [lo, hi].
CommandDef AxisCommand(const char* name, const char* axis, double lo, double hi) {
  std::string usage = std::string(name) + " V";
  return {usage,
          [=](const std::vector<Token>& args) -> std::string {
            if (args.size() != 1) return "usage: " + usage;
            double v = 0;
            if (!Number(args[0], v) || v < lo || v > hi)
              return "V must be a number from " + std::to_string(int(lo)) + " to " +
                     std::to_string(int(hi)) + ", found '" + args[0].text + "'";
            return {};
          },
          [=](ExpectContext& ctx, const Command& c) -> std::string {
            auto* input = ctx.host().engine().GetModule<InputSystem>();
            if (!input) return "the host has no input";
            input->SetAxis(axis, float(std::strtod(c.args[0].text.c_str(), nullptr)));
            return {};
          }};
}

CommandRegistrar throttleCommand("throttle",
                                 AxisCommand("throttle", driver_input::kThrottle, -1, 1));
CommandRegistrar steerCommand("steer", AxisCommand("steer", driver_input::kSteering, -1, 1));
CommandRegistrar brakeCommand("brake", AxisCommand("brake", driver_input::kBrake, 0, 1));
CommandRegistrar liftCommand("lift", AxisCommand("lift", driver_input::kLift, -1, 1));

CommandRegistrar nitroCommand("nitro", {"nitro [on|off]",
                                        [](const std::vector<Token>& args) -> std::string {
                                          if (args.empty()) return {};
                                          if (args.size() == 1 && !args[0].quoted &&
                                              (args[0].text == "on" || args[0].text == "off"))
                                            return {};
                                          return "usage: nitro [on|off]";
                                        },
                                        [](ExpectContext& ctx, const Command& c) -> std::string {
                                          auto* input =
                                              ctx.host().engine().GetModule<InputSystem>();
                                          if (!input) return "the host has no input";
                                          bool on = c.args.empty() || c.args[0].text == "on";
                                          input->SetAxis(driver_input::kNitro, on ? 1.0f : 0.0f);
                                          return {};
                                        }});

// The speed a vehicle moves at, in m/s, from whichever vehicle part it has.
bool SpeedOf(GameObject& o, double& out) {
  if (auto* bike = o.GetComponent<BikeControl>()) return out = std::fabs(bike->speed), true;
  if (auto* car = o.GetComponent<VehicleController>()) return out = std::fabs(car->speed), true;
  if (auto* heli = o.GetComponent<HeliController>())
    return out = std::fabs(heli->forwardSpeed), true;
  if (auto* mover = o.GetComponent<WaypointMover>())
    return out = mover->moving && !mover->paused ? mover->currentSpeed() : 0.0, true;
  if (auto* body = o.GetComponent<Rigidbody>()) return out = body->velocity().magnitude(), true;
  return false;
}

ExpectationRegistrar speedExpectation(
    "speed", "PATH MIN MAX", 3, 3, [](ExpectContext& ctx, const std::vector<Token>& args) {
      double lo = 0, hi = 0;
      if (!Number(args[1], lo) || !Number(args[2], hi) || lo > hi)
        return ExpectResult::Error("usage: expect speed PATH MIN MAX (numbers, MIN <= MAX)");
      GameObject* o = ctx.FindObject(args[0].text);
      if (!o) return ExpectResult::NoObject(args[0].text);
      double v = 0;
      if (!SpeedOf(*o, v))
        return ExpectResult::Error("'" + args[0].text +
                                   "' is no vehicle (no bike, car, helicopter, mover or body)");
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.2f m/s", v);
      return ExpectResult::Check(v >= lo && v <= hi, args[1].text + " to " + args[2].text + " m/s",
                                 buf);
    });

// `which` picks the lap count or the progress count of a racer.
ExpectResult RacerCount(ExpectContext& ctx, const std::vector<Token>& args, bool laps) {
  double want = 0;
  if (!Number(args[1], want)) return ExpectResult::Error("N must be a whole number");
  GameObject* o = ctx.FindObject(args[0].text);
  if (!o) return ExpectResult::NoObject(args[0].text);
  int32_t have = 0;
  if (auto* d = o->GetComponent<DirectionController>()) {
    have = laps ? d->lap : d->position_counter;
  } else if (auto* t = o->GetComponent<TriggerDetector>()) {
    have = laps ? t->lap : t->position_counter;
  } else {
    return ExpectResult::Error("'" + args[0].text +
                               "' is no racer (no DirectionController or TriggerDetector)");
  }
  return ExpectResult::Check(have == int32_t(want), args[1].text, std::to_string(have));
}

ExpectationRegistrar lapExpectation("lap", "PATH N", 2, 2,
                                    [](ExpectContext& ctx, const std::vector<Token>& args) {
                                      return RacerCount(ctx, args, true);
                                    });
ExpectationRegistrar checkpointExpectation("checkpoint", "PATH N", 2, 2,
                                           [](ExpectContext& ctx, const std::vector<Token>& args) {
                                             return RacerCount(ctx, args, false);
                                           });

}  // namespace
}  // namespace cm::script
