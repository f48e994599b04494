#pragma once
// Every key the game keeps in the saved store, in one place. These strings are
// the file format of the player's progress: renaming one orphans the value
// already saved under the old name.
#include <string>
#include <string_view>

namespace cm::keys {

inline constexpr std::string_view Cash = "Cash";  // int: total cash
inline constexpr std::string_view Level =
    "Level";  // int: highest level index level selection lets the player start
inline constexpr std::string_view LevelsUnlocked =
    "LevelsUnlocked";  // int: number (from 1) of the highest level the task-chain level controller
                       // has unlocked
inline constexpr std::string_view Star = "Star";  // prefix, +level: int best medal count 1..3
inline constexpr std::string_view Time =
    "Time";  // prefix, +level: int best completion time in whole seconds, 0 = none
inline constexpr std::string_view Car =
    "Car";  // prefix, +vehicle: int 1 when garage vehicle i (0..4) is owned
inline constexpr std::string_view LastUnlocked =
    "LastUnlocked";  // int: index of the vehicle bought last
inline constexpr std::string_view SoundVolume = "SoundVolume";  // float: sound volume 0..1
inline constexpr std::string_view MusicVolume = "MusicVolume";  // float: music volume 0..1
inline constexpr std::string_view StartSoundVolume =
    "StartSoundVolume";  // int: 1 once the player moved the sound slider
inline constexpr std::string_view StartMusicVolume =
    "StartMusicVolume";  // int: 1 once the player moved the music slider
inline constexpr std::string_view SoundSystem =
    "SoundSystem";  // int: 1 when sound is muted with the main-menu toggle
inline constexpr std::string_view MusicSystem =
    "MusicSystem";  // int: 1 when music is muted with the main-menu toggle
inline constexpr std::string_view Steer = "Steer";    // int: 0 Steering, 1 Buttons, 2 Tilt
inline constexpr std::string_view RateUs = "RateUs";  // int: 1 once the player rated the game
inline constexpr std::string_view FirstCycle =
    "FirstCycle";                                       // int: set to 1 each time a level starts
inline constexpr std::string_view Consent = "Consent";  // int: nonzero = agreed
inline constexpr std::string_view currentMode =
    "currentMode";  // int: read by the motorbike camera, never written

// prefix + index in plain decimal: ("Star", 0) -> "Star0", ("Time", 12) -> "Time12".
// A negative index is a programmer error (asserts).
std::string KeyWithIndex(std::string_view prefix, int index);

std::string StarKey(int level);   // "Star<level>"
std::string TimeKey(int level);   // "Time<level>"
std::string CarKey(int vehicle);  // "Car<vehicle>"

}  // namespace cm::keys
