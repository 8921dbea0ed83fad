// Application version order, shared by the post-update welcome card and the update check.

function parties(version: unknown): [number, number, number] {
  const morceaux = (version == null ? '' : String(version)).trim().replace(/^[vV]/, '').split('.');
  const lire = (i: number) => {
    const t = morceaux[i]?.trim() ?? '';
    return /^\d+$/.test(t) ? Number(t) : 0;
  };
  return [lire(0), lire(1), lire(2)];
}

/**
 * Negative when a is older than b, 0 when equal, positive when newer. Only the first
 * three numeric parts count; a missing or non-numeric part reads as 0.
 */
export function comparerVersions(a: unknown, b: unknown): number {
  const pa = parties(a);
  const pb = parties(b);
  for (let i = 0; i < 3; i++) if (pa[i] !== pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}
