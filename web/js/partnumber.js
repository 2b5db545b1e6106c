// The part-number builder's rules, from the tables the server hands out (/api/options):
// which items each choice disables, which options a cylinder refuses, and how the chosen
// pieces spell a part number. Nothing here touches the page.

// A length in sixteenths of an inch as its three-character code: two digits of whole inches
// and a letter A..P for the sixteenths (40 sixteenths are "02I").
export function lengthCode(sixteenths) {
  const whole = Math.floor(sixteenths / 16);
  const rest = sixteenths % 16;
  return String(whole).padStart(2, "0") + String.fromCharCode(65 + rest);
}

// Sixteenths of an inch as the builder's read-out: "4.000".
export function inches(sixteenths) {
  return (sixteenths / 16).toFixed(3);
}

export const MM_PER_INCH = 25.4;

// Sixteenths of an inch in millimetres with two decimals, rounded half away from zero from
// the exact value as the server rounds: 94 sixteenths are 149.225 mm, "149.23" (toFixed
// would round the binary product down). A sixteenth is 635/4 hundredths of a millimetre.
export function millimetres(sixteenths) {
  const hundredths = Math.sign(sixteenths) * Math.round(Math.abs(sixteenths) * 635 / 4);
  const whole = Math.trunc(Math.abs(hundredths) / 100);
  const rest = String(Math.abs(hundredths) % 100).padStart(2, "0");
  return `${hundredths < 0 ? "-" : ""}${whole}.${rest}`;
}

// A length in both units: "4.000 in (101.60 mm)".
export function bothUnits(sixteenths) {
  return `${inches(sixteenths)} in (${millimetres(sixteenths)} mm)`;
}

// A length as typed into a box of the chosen units: "101.6" or "4".
export function inUnits(sixteenths, units) {
  const value = units === "mm" ? (sixteenths / 16) * MM_PER_INCH : sixteenths / 16;
  return String(Number(value.toFixed(units === "mm" ? 2 : 4)));
}

// The stroke read-out with its code and both units, and the mid position when the
// multiposition mount shows it.
export function strokeReadout(stroke, mid) {
  const text = `${lengthCode(stroke)} = ${bothUnits(stroke)}`;
  return mid === null ? text : `${text} - Mid Pos: ${lengthCode(mid)} = ${bothUnits(mid)}`;
}

// A length typed in `units` (a unit written after the number wins) as the nearest whole
// number of sixteenths of an inch, which is what a length code can say, and whether it was
// exactly that; null when the text is no length. Inch users write fractions: "2 7/16",
// "2-7/16" and "7/16" are inches unless "mm" follows.
export function typedSixteenths(text, units) {
  const unitPattern = String.raw`\s*(mm|in|"|inch|inches)?\s*$`;
  const fraction = new RegExp(String.raw`^\s*(?:(\d+)(?:\s+|-))?(\d+)\s*/\s*(\d+)` + unitPattern, "i")
    .exec(text);
  let value;
  let unit;
  if (fraction) {
    const [, whole, top, bottom] = fraction;
    if (Number(bottom) === 0) return null;
    value = Number(whole ?? 0) + Number(top) / Number(bottom);
    unit = (fraction[4] ?? "in").toLowerCase();
  } else {
    const match = new RegExp(String.raw`^\s*(\d+(?:[.,]\d*)?|[.,]\d+)` + unitPattern, "i").exec(text);
    if (!match) return null;
    value = Number(match[1].replace(",", "."));
    unit = (match[2] ?? units).toLowerCase();
  }
  const inchValue = unit === "mm" ? value / MM_PER_INCH : value;
  const sixteenths = Math.round(inchValue * 16);
  // Within the rounding of a typed millimetre figure (two decimals) counts as exact.
  const exact = Math.abs(inchValue * 16 - sixteenths) < (unit === "mm" ? 0.01 / MM_PER_INCH : 1e-6) * 16;
  return { sixteenths, exact, unit: unit === "mm" ? "mm" : "in" };
}

// Item texts as a buyer reads them: the catalogue's abbreviations in words.
const ABBREVIATIONS = [
  [/\bD\/A\b/g, "Double Acting"],
  [/\bS\/A\b/g, "Single Acting"],
  [/\bR\/A\b/g, "Reverse Acting"],
  [/\bNon-Rot\b/g, "Non-Rotating"],
  [/\bMt\b/g, "Mount"],
  [/\bRet\b/g, "Return"],
];
export function inWords(text) {
  return ABBREVIATIONS.reduce((t, [pattern, words]) => t.replace(pattern, words), text);
}

export class Catalogue {
  constructor(options) {
    this.bores = options.bores;
    this.mounts = options.mounts;
    this.options = options.options;
    this.optionCodes = options.optionCodes;
    this.lengths = options.lengths;
    this.multipositionMount = options.multipositionMount;
    this.cylinders = new Map();
    for (const c of options.cylinders) this.cylinders.set(c.bore + c.mount, c);
  }

  // The mount items that bore item `bore` disables, and the other way round.
  mountsDisabledBy(bore) {
    return new Set(this.bores[bore]?.disables ?? []);
  }
  boresDisabledBy(mount) {
    return new Set(this.mounts[mount]?.disables ?? []);
  }

  // The highest item from the last down to 1 whose text begins with `code`; 0 when none.
  static findItem(items, code) {
    if (code === "") return 0;
    for (let i = items.length - 1; i > 0; --i) {
      if (items[i].text.startsWith(code)) return i;
    }
    return 0;
  }
  findBore(code) {
    return Catalogue.findItem(this.bores, code);
  }
  findMount(code) {
    return Catalogue.findItem(this.mounts, code);
  }

  cylinder(bore, mount) {
    if (bore < 1 || mount < 1) return null;
    return this.cylinders.get(this.bores[bore].code + this.mounts[mount].code) ?? null;
  }

  // Option bits a cylinder refuses when the options `bits` are chosen: its own refusals and
  // those of every chosen option.
  disallowedOptions(cylinder, bits) {
    if (!cylinder) return 0;
    let mask = cylinder.disallowedOptions;
    for (const [bit, refused] of Object.entries(cylinder.disallowedWith)) {
      if (bits & Number(bit)) mask |= refused;
    }
    return mask;
  }

  // The option boxes to disable: a box is off limits when the cylinder refuses it or when an
  // option chosen beside it does, so two options that exclude each other are never both
  // checked.
  disabledOptionBoxes(cylinder, bits) {
    let disabled = 0;
    for (const option of this.options) {
      const others = bits & ~option.bit;
      if (this.disallowedOptions(cylinder, others) & option.bit) disabled |= option.bit;
    }
    return disabled;
  }

  // Why option `bit` is off limits beside the options `bits`: the cylinder itself refuses
  // it (`cylinder` true), or these chosen options do (their bits).
  excludedBy(cylinder, bits, bit) {
    if (!cylinder) return { cylinder: false, options: [] };
    const options = [];
    for (const [other, refused] of Object.entries(cylinder.disallowedWith)) {
      const b = Number(other);
      if (b !== bit && bits & b && refused & bit) options.push(b);
    }
    return { cylinder: Boolean(cylinder.disallowedOptions & bit), options };
  }

  // The code of exactly these option bits; empty when optcdes.dat holds none.
  optionCode(bits) {
    const entry = this.optionCodes.find((c) => c.bits === bits);
    return entry ? entry.code : "";
  }

  static isThroughRod(mountCode) {
    return mountCode.charAt(2) === "3";
  }

  // The part number the builder's choices spell; empty until a bore and a mount are chosen.
  // `choice` = {bore, mount, stroke, mid, bits, rod, thread} with lengths in sixteenths and
  // rod/thread null when that extension is not asked for.
  build(choice) {
    const { bore, mount } = choice;
    if (bore < 1 || mount < 1) return "";
    const mountCode = this.mounts[mount].code;
    let text = this.bores[bore].code + mountCode;
    if (mount === this.multipositionMount) {
      text += lengthCode(choice.stroke) + "-" + lengthCode(choice.mid);
    } else {
      text += "-" + lengthCode(choice.stroke);
    }
    if (choice.bits > 0) text += "-" + this.optionCode(choice.bits);
    if (!Catalogue.isThroughRod(mountCode)) {
      if (choice.rod !== null && choice.thread !== null) {
        text += "-12" + lengthCode(choice.rod) + lengthCode(choice.thread);
      } else if (choice.rod !== null) {
        text += "-1A" + lengthCode(choice.rod);
      } else if (choice.thread !== null) {
        text += "-2A" + lengthCode(choice.thread);
      }
    }
    return text;
  }
}
