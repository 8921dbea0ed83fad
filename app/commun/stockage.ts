// Local and session storage that never throws: a private window, a full quota or a
// storage disabled by policy must not stop the application. Reads fall back to
// null, writes are skipped.

function zone(type: 'local' | 'session'): Storage | null {
  try {
    return type === 'local' ? (globalThis.localStorage ?? null) : (globalThis.sessionStorage ?? null);
  } catch {
    return null;
  }
}

function lire(type: 'local' | 'session', cle: string): string | null {
  try {
    return zone(type)?.getItem(cle) ?? null;
  } catch {
    return null;
  }
}

function ecrire(type: 'local' | 'session', cle: string, valeur: string): boolean {
  try {
    const z = zone(type);
    if (!z) return false;
    z.setItem(cle, valeur);
    return true;
  } catch {
    return false;
  }
}

function retirer(type: 'local' | 'session', cle: string): void {
  try {
    zone(type)?.removeItem(cle);
  } catch {
    /* storage unavailable: nothing to remove */
  }
}

export const lireLocal = (cle: string) => lire('local', cle);
export const ecrireLocal = (cle: string, valeur: string) => ecrire('local', cle, valeur);
export const retirerLocal = (cle: string) => retirer('local', cle);
export const lireSession = (cle: string) => lire('session', cle);
export const ecrireSession = (cle: string, valeur: string) => ecrire('session', cle, valeur);
export const retirerSession = (cle: string) => retirer('session', cle);

/** Reads a JSON value; absent or unreadable text gives null. */
export function lireLocalJson<T = unknown>(cle: string): T | null {
  const texte = lireLocal(cle);
  if (texte === null) return null;
  try {
    return JSON.parse(texte) as T;
  } catch {
    return null;
  }
}

export function ecrireLocalJson(cle: string, valeur: unknown): boolean {
  let texte: string;
  try {
    texte = JSON.stringify(valeur);
  } catch {
    return false;
  }
  return ecrireLocal(cle, texte);
}
