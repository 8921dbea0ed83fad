// Version a record takes when a team device's change reaches the principal's server,
// or the conflict that refuses it. The server applies the same rule; both sides are
// tested against one table of cases.

/** A whole, non-negative number, as stored or sent; anything else counts as absent. */
function entierNonNegatif(v: unknown): number | null {
  return typeof v === 'number' && Number.isInteger(v) && v >= 0 ? v : null;
}

export type ResultatVersion = { conflit: true } | { conflit: false; version: number };

/**
 * `stockee`: the record the server holds under that id (absent for a creation);
 * `base`: the version the change started from (absent for a new record);
 * `force`: the device's user chose to keep their version over the stored one.
 */
export function versionApresMutation(
  stockee: { version_enregistrement?: unknown } | null | undefined,
  base: unknown,
  force = false,
): ResultatVersion {
  if (!stockee) return { conflit: false, version: 1 };
  const courante = entierNonNegatif(stockee.version_enregistrement) ?? 1;
  const depart = entierNonNegatif(base);
  if (depart === null) return { conflit: false, version: courante + 1 };
  if (!force && depart < courante) return { conflit: true };
  return { conflit: false, version: Math.max(courante, depart) + 1 };
}
