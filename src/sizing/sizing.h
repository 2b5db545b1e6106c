#pragma once
// What a cylinder of the catalogue does at a given air pressure: its theoretical forces, the
// free air it uses, how far its rod may push before it buckles, and whether it stops a moving
// load. One function computes each value; the command line, its JSON, the server and the
// datasheet all show what these return.
//
// Everything here is in SI units (N, Pa gauge, m, m^3, kg, J); the catalogue's records are in
// inches and pounds and are converted where they are read.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/datafolder.h"
#include "data/rlod.h"

namespace pistra::sizing {

// The standard atmosphere that free air is referred to (101.325 kPa, as SCFM and L/min ANR
// are quoted for this kind of cylinder), and the modulus of the steel rods.
inline constexpr double kAtmosphere = 101325.0;        // Pa
inline constexpr double kSteelModulus = 200e9;         // Pa
inline constexpr double kDefaultBucklingSafety = 3.5;  // Euler's load over the allowed push
inline constexpr double kPi = 3.14159265358979323846;

enum class Action {
  DoubleActing,
  SpringReturn,
  NonRotatingSpringReturn,
  ReverseActing,
  VolumeChamber
};
std::string_view ActionName(Action action);  // "double acting", ...

// ---- the optional data file ----

// The catalogue's values that the drawing files do not carry, one record per bore and mount.
inline constexpr const char* kSizingFile = "SIZING.DAT";

struct RatedData {
  double pressureMin = 0, pressureMax = 0;  // rated gauge pressure range, Pa
  // Spring force at the start and at the end of the stroke the air makes (the spring at its
  // longest, then at its shortest), N; 0 for a cylinder without a spring.
  double springStart = 0, springEnd = 0;
  double movingMassZero = 0;       // piston and rod at zero stroke, kg
  double movingMassPerStroke = 0;  // added per metre of stroke, kg/m
  // Kinetic energy each end stop takes without damage, J: the plain stop of this cylinder, with
  // the bumpers option (0: not made), and the cushioned variant of its bore (0: none).
  double energyPlain = 0, energyBumpers = 0, energyCushioned = 0;
  double rodBore = 0;  // bore of a hollow rod, m; 0 for a solid rod
  int line = 0;        // line of the data line in the file, for messages
};

// The record of a bore and mount key ("1500D01"): nullopt when the catalogue has no such file
// or the file no record for the key. A malformed record raises DataError at its line.
std::optional<RatedData> ReadRatedData(const DataFolder& data, std::string_view key);
// Whether the catalogue holds the file at all.
bool HasRatedData(const DataFolder& data);
// Every record's key with its values, checked for sense (a range that is empty, a negative
// value, a spring whose end force is below its start); DataError at the first fault.
std::vector<std::pair<std::string, RatedData>> ReadAllRatedData(const DataFolder& data);

// ---- the cylinder ----

// How a mount holds the cylinder and what that makes of the rod's free length, for Euler's
// load. A front-held cylinder's rod end is taken as free sideways, not guided: the safe reading
// when the catalogue cannot know how the load is led. A pivoting mount cannot stand without
// its rod end pinned too.
struct MountEnds {
  char mount;  // the mount character of the part number (its seventh)
  std::string_view mountName;
  std::string_view ends;  // the end condition in words
  double k;               // effective length factor
  bool pinToPin;          // free length from the rear pivot to the rod end, else the rod's own
};
const std::array<MountEnds, 7>& MountEndTable();
const MountEnds* MountEndsOf(char mount);

struct Cylinder {
  std::string partNumber;
  std::string key;  // bore and mount, "1500D01"
  Action action = Action::DoubleActing;
  char mount = '1';
  bool throughRod = false, hexRod = false, bumpers = false, cushioned = false;
  bool bumpersOffered = false;  // the bumpers option is made for this bore and mount
  double bore = 0;              // nominal bore, m
  double rod = 0;               // rod diameter (across flats for a hex rod), m; 0 none
  double rodBore = 0;           // bore of a hollow rod, m
  double stroke = 0;            // m
  double rodProjection = 0;     // rod beyond the head face when retracted, thread included, m
  double pivotToHead = 0;       // rear pivot to the head face at zero stroke (pivot mounts), m
  std::optional<RatedData> rated;
  std::string ratedMissing;  // why `rated` is absent, for the answer's words
};

// The nominal bore a bore code stands for, as the part-number builder names it (0313 is
// 5/16 in, 1062 is 1 1/16 in), in inches; -1 for a code that is no bore of the catalogue.
double NominalBoreInches(std::string_view boreCode);

Action ActionOf(std::string_view partNumber);

// The cylinder of an accepted part number from its record as the full load reads it
// (unscaled, in inches) and its option bits; `rated` as ReadRatedData returned it.
Cylinder DescribeCylinder(std::string_view partNumber, const rlod& record, int optionBits,
                          std::optional<RatedData> rated, std::string ratedMissing);

// ---- the values ----

double PistonArea(const Cylinder& c);
double RodArea(const Cylinder& c);             // the rod's cross-section the air does not act on
double SecondMomentOfArea(const Cylinder& c);  // of the rod, for buckling

// Theoretical force at `pressure`: at the start and at the end of each stroke (they differ
// only where a spring works). nullopt where a value needs a spring force the catalogue does
// not give, or where the cylinder has no such stroke (a volume chamber).
struct Forces {
  std::optional<double> extendStart, extendEnd, retractStart, retractEnd;
  // The least over the stroke: what a load can count on.
  std::optional<double> Extend() const;
  std::optional<double> Retract() const;
};
Forces TheoreticalForces(const Cylinder& c, double pressure);

// Tubing between valve and cylinder: each port's line is filled and emptied every cycle.
struct Tubing {
  double length = 0, innerDiameter = 0;  // m
};

// Volume the air fills in one cycle (each pressurised chamber once, the rod's volume taken out
// of the rod side; with `neglectRod` the piston area throughout, as hand tables reckon), plus
// the tubing's lines: one line per chamber the air fills. m^3.
double FilledVolumePerCycle(const Cylinder& c, const Tubing& tubing, bool neglectRod = false);
// The same as free air at the standard atmosphere, for the gauge `pressure`. m^3 per cycle.
double FreeAirPerCycle(const Cylinder& c, double pressure, const Tubing& tubing,
                       bool neglectRod = false);
// A volume chamber's own volume (the bore over its length). m^3.
double ChamberVolume(const Cylinder& c);

// Euler's load of a column: pi^2 E I / (k L)^2.
double EulerLoad(double modulus, double secondMoment, double k, double freeLength);

struct Buckling {
  double freeLength = 0;  // m, at full stroke
  double k = 0;
  double euler = 0;        // N
  double allowedPush = 0;  // Euler's load over the safety factor, N
  double safety = 0;
  // The longest stroke whose allowed push still takes the cylinder's push force at the
  // pressure asked: nullopt when that force is not known (a spring force missing).
  std::optional<double> strokeMax;
};
// nullopt for a cylinder without a rod (a volume chamber).
std::optional<Buckling> RodBuckling(const Cylinder& c, double pressure, double safety);

// The stop at the end of the stroke against the kinetic energy of load and moving parts.
enum class Stop { Plain, Bumpers, Cushioned, TooFast };
std::string_view StopName(Stop stop);
struct Stopping {
  double movingMass = 0;      // the cylinder's own piston and rod, kg
  double energy = 0;          // J
  double allowed = 0;         // what this part number's own stop takes, J
  Stop own = Stop::Plain;     // this part number's stop
  Stop needed = Stop::Plain;  // the least stop of the bore that takes the energy
};
// nullopt when the catalogue gives no energies and masses (then `missing` says so).
std::optional<Stopping> StopCheck(const Cylinder& c, double mass, double speed);

// The load factor when the user gives none: 0.5 for a moving load (a mass or a speed given),
// 0.7 for a static or clamping load, as common practice sizes pneumatic cylinders.
inline constexpr double kLoadFactorMoving = 0.5;
inline constexpr double kLoadFactorStatic = 0.7;

enum class Direction { Push, Pull };

struct LoadCheck {
  Direction direction = Direction::Push;
  double required = 0;              // N
  std::optional<double> available;  // theoretical force in that direction, N
  double factor = 0;
  std::string factorReason;     // "default for a moving load", "asked for"
  std::optional<double> ratio;  // required over available
  bool ok = false;
};
LoadCheck CheckLoad(const Forces& forces, Direction direction, double required,
                    std::optional<double> loadFactor, bool moving);

// ---- one question, one answer ----

struct Question {
  double pressure = 0;  // Pa gauge
  std::optional<double> cyclesPerSecond;
  std::optional<Tubing> tubing;
  std::optional<double> mass, speed;  // kg, m/s
  double bucklingSafety = kDefaultBucklingSafety;
  std::optional<double> loadFactor;
  std::optional<double> load;  // N, for the load ratio
  Direction direction = Direction::Push;
};

struct Report {
  Cylinder cylinder;
  Question question;
  Forces forces;
  std::optional<double> airPerCycle, airPerMinute;  // free air, m^3
  std::optional<double> chamberVolume;              // volume chamber, m^3
  std::optional<Buckling> buckling;
  std::optional<Stopping> stopping;
  std::optional<LoadCheck> load;
  std::optional<double> pressureMin, pressureMax;  // the rated range, Pa
  // Why the catalogue refuses the question (a pressure outside the rated range); empty when it
  // does not. A refused report carries no values.
  std::string refused;
  std::vector<std::string> missing;  // values that cannot be given, and why
};

Report Size(Cylinder c, const Question& q);

}  // namespace pistra::sizing
