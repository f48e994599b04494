// Script control of the on-foot fight:
//   aim X Y Z                          the on-foot player looks at the point
//   fire                               the weapon in hand fires one shot
//   order X Y Z                        the enemies following the player are sent to the point
//   throw                              a grenade thrown with the off hand (the grenade key)
//   expect hp PATH V [~TOL]            hit points of the player, an enemy or an explosive
//   expect agent PATH destination X Y Z [within D]
//                                      the navigation agent's destination (default within 0.5 m)
//   expect target PATH OTHER|none      the enemy's current target
// The player is the one the game itself finds: through the camera control
// on GameController.fpsCamera.
#include <cmath>
#include <string>
#include <vector>

#include "combat/AI.h"
#include "combat/ExplosiveObject.h"
#include "core/GameController.h"
#include "expectations.h"
#include "platform/navigation.h"
#include "script_parser.h"
#include "vehicles/CameraControl.h"

namespace cm::script {
namespace {

// Returns null if any link is missing: no controller, no camera or no CameraControl on it.
// References are resolved on each call, before the commands read LookComponent or PlayerComponent
// from the rig.
CameraControl* Rig() {
  GameController* gc = GameController::instance.get();
  Transform* cam = gc ? gc->fpsCamera.get() : nullptr;
  CameraControl* rig = cam ? cam->gameObject()->GetComponent<CameraControl>() : nullptr;
  if (rig) rig->ResolveReferences();
  return rig;
}

// Checks `count` tokens starting at `from`; from 2 with count 3 covers args[2] to args[4]. Tokens
// past the end are skipped without an error, so callers have to check the number of arguments
// themselves. Quoted numbers are refused.
std::string CheckNumbers(const std::vector<Token>& args, size_t from, size_t count) {
  for (size_t i = from; i < from + count && i < args.size(); ++i) {
    double v = 0;
    if (args[i].quoted || !ParseNumber(args[i].text, v))
      return "expected a number, found '" + args[i].text + "'";
  }
  return {};
}

// Needs three tokens from `from` on that CheckNumbers has accepted, as neither the size nor the
// parse results are tested here.
Vector3 Point(const std::vector<Token>& args, size_t from) {
  double x = 0, y = 0, z = 0;
  ParseNumber(args[from].text, x);
  ParseNumber(args[from + 1].text, y);
  ParseNumber(args[from + 2].text, z);
  return {float(x), float(y), float(z)};
}

// Turns the offset from the camera into a yaw around the vertical and a pitch above the
// horizontal. An offset of (10, 0, 10) gives yaw 45 and pitch 0; (0, 5, 5) gives yaw 0 and pitch
// 45. The angles are stored in the look component as well as in the transforms, so the two agree.
std::string RunAim(ExpectContext&, const Command& c) {
  CameraControl* rig = Rig();
  SmoothMouseLook* look = rig ? rig->LookComponent.get() : nullptr;
  if (!rig || !look) return "aim: no on-foot camera rig with a look component";
  Vector3 from = rig->transform()->position();
  Vector3 to = Point(c.args, 0) - from;
  float flat = std::sqrt(to.x * to.x + to.z * to.z);
  // Only a zero offset has no direction. Straight up still works: `flat` is 0 and the pitch comes
  // out as 90.
  if (flat == 0 && to.y == 0) return "aim: the point is where the camera is";
  look->rotationX = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
  look->rotationY = std::atan2(to.y, flat) * Mathf::Rad2Deg;
  // Recoil is cleared so that no offset from earlier shots is left beside the new angles.
  look->recoilX = look->recoilY = 0;
  // rotationY counts upward as positive while the Euler x angle tips the view down, hence the
  // minus sign.
  Quaternion facing = Quaternion::Euler(-look->rotationY, look->rotationX, 0);
  look->transform()->setRotation(facing);
  rig->transform()->setRotation(facing);
  return {};
}

// Each link may be null, and they all lead to the same message. An empty result means the shot was
// asked for; what FireOnce did with it is not checked.
std::string RunFire(ExpectContext&, const Command&) {
  CameraControl* rig = Rig();
  FPSPlayer* player = rig ? rig->PlayerComponent.get() : nullptr;
  WeaponManager* weapons = player ? player->weaponManager.get() : nullptr;
  WeaponBehavior* weapon = weapons ? weapons->CurrentWeaponBehavior() : nullptr;
  if (!weapon) return "fire: the on-foot player holds no firing weapon";
  weapon->FireOnce();
  return {};
}

std::string RunOrder(ExpectContext&, const Command& c) {
  NPCRegistry* registry = FindObjectOfType<NPCRegistry>();
  if (!registry) return "order: the scene has no enemy registry (NPCRegistry)";
  registry->MoveFollowers(Point(c.args, 0));
  return {};
}

// The throw runs as a coroutine on the weapon manager, so success means it was started, not that
// the grenade has left the hand. A non-null `grenades` implies a non-null `weapons`, so no second
// test is needed.
std::string RunThrow(ExpectContext&, const Command&) {
  CameraControl* rig = Rig();
  FPSPlayer* player = rig ? rig->PlayerComponent.get() : nullptr;
  WeaponManager* weapons = player ? player->weaponManager.get() : nullptr;
  GrenadeWeapon* grenades = weapons ? weapons->Grenades() : nullptr;
  if (!grenades) return "throw: the on-foot player carries no grenades";
  weapons->StartCoroutine(weapons->SelectWeapon(WeaponManager::kGrenadeNumber, true));
  return {};
}

CommandRegistrar aimCommand("aim", {"aim X Y Z",
                                    [](const std::vector<Token>& args) -> std::string {
                                      // The count has to be checked first, since CheckNumbers
                                      // passes over missing tokens and Point would then read past
                                      // the end.
                                      if (args.size() != 3) return "usage: aim X Y Z";
                                      return CheckNumbers(args, 0, 3);
                                    },
                                    RunAim});
CommandRegistrar orderCommand("order", {"order X Y Z",
                                        [](const std::vector<Token>& args) -> std::string {
                                          if (args.size() != 3) return "usage: order X Y Z";
                                          return CheckNumbers(args, 0, 3);
                                        },
                                        RunOrder});
CommandRegistrar throwCommand("throw", {"throw",
                                        [](const std::vector<Token>& args) -> std::string {
                                          return args.empty() ? "" : "throw takes no arguments";
                                        },
                                        RunThrow});
CommandRegistrar fireCommand("fire", {"fire",
                                      [](const std::vector<Token>& args) -> std::string {
                                        return args.empty() ? "" : "fire takes no arguments";
                                      },
                                      RunFire});

// Gives six significant digits: 0.5 prints as "0.5" and 1234567 as "1.23457e+06". The comparisons
// use the full values, so a failed check can show two numbers that look alike.
std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

ExpectationRegistrar hp(
    "hp", "PATH V [~TOL]", 2, 3,
    [](ExpectContext& ctx, const std::vector<Token>& argsIn) {
      // TakeTolerance works on a copy because `argsIn` is const; PATH and V must be what remains.
      // With V 75 and "~5", anything from 70 to 80 passes.
      std::vector<Token> args = argsIn;
      double tolerance = 1e-3;
      if (!TakeTolerance(args, tolerance) || args.size() != 2)
        return ExpectResult::Error("usage: expect hp PATH V [~TOL]");
      GameObject* o = ctx.FindObject(args[0].text);
      if (!o) return ExpectResult::NoObject(args[0].text);
      double want = 0;
      ParseNumber(args[1].text, want);
      float have;
      // The first component found decides, in this order, so an object with several of them is
      // judged by the earliest. `have` is set in each branch that does not return.
      if (auto* p = o->GetComponent<FPSPlayer>())
        have = p->hitPoints;
      else if (auto* d = o->GetComponent<CharacterDamage>())
        have = d->hitPoints;
      else if (auto* e = o->GetComponent<ExplosiveObject>())
        have = e->hitPoints;
      else
        return ExpectResult::Error("'" + args[0].text + "' has no hit points");
      return ExpectResult::Check(std::fabs(double(have) - want) <= tolerance, args[1].text,
                                 Number(have));
    },
    [](const std::vector<Token>& args) { return CheckNumbers(args, 1, 1); });

ExpectationRegistrar agent(
    "agent", "PATH destination X Y Z [within D]", 5, 7,
    [](ExpectContext& ctx, const std::vector<Token>& args) {
      GameObject* o = ctx.FindObject(args[0].text);
      if (!o) return ExpectResult::NoObject(args[0].text);
      auto* a = o->GetComponent<NavMeshAgent>();
      if (!a) return ExpectResult::Error("'" + args[0].text + "' has no NavMeshAgent");
      // Applies unless "within D" is given, which makes seven tokens with D as args[6]. The
      // distance is measured in all three axes, height included.
      double within = 0.5;
      if (args.size() == 7) ParseNumber(args[6].text, within);
      Vector3 want = Point(args, 2);
      Vector3 have = a->destination();
      std::string text = "[" + Number(have.x) + " " + Number(have.y) + " " + Number(have.z) + "]";
      return ExpectResult::Check(Vector3::Distance(want, have) <= within,
                                 "within " + Number(float(within)) + " of [" + args[2].text + " " +
                                     args[3].text + " " + args[4].text + "]",
                                 text);
    },
    [](const std::vector<Token>& args) -> std::string {
      if (args[1].text != "destination")
        return "expected 'destination', found '" + args[1].text + "'";
      // Five tokens are the short form and seven the long one; six would be "within" without its
      // distance, or a stray word.
      if (args.size() == 6 || (args.size() == 7 && args[5].text != "within"))
        return "usage: expect agent PATH destination X Y Z [within D]";
      std::string e = CheckNumbers(args, 2, 3);
      return e.empty() && args.size() == 7 ? CheckNumbers(args, 6, 1) : e;
    });

ExpectationRegistrar target("target", "PATH OTHER|none", 2, 2,
                            [](ExpectContext& ctx, const std::vector<Token>& args) {
                              GameObject* o = ctx.FindObject(args[0].text);
                              if (!o) return ExpectResult::NoObject(args[0].text);
                              AI* ai = o->GetComponent<AI>();
                              if (!ai)
                                return ExpectResult::Error("'" + args[0].text + "' has no AI");
                              // A null target is reported as "none", so a failed check for an
                              // object shows that there was no target.
                              Transform* t = ai->target.get();
                              std::string have = t ? t->gameObject()->Path() : "none";
                              // Tested before any lookup, so "none" is not taken as an object's
                              // path here.
                              if (args[1].text == "none")
                                return ExpectResult::Check(!t, "none", have);
                              GameObject* other = ctx.FindObject(args[1].text);
                              if (!other) return ExpectResult::NoObject(args[1].text);
                              // Compares the transforms themselves, not their paths, so another
                              // object with the same path does not count as a match.
                              return ExpectResult::Check(t == other->transform(), other->Path(),
                                                         have);
                            });

}  // namespace
}  // namespace cm::script
