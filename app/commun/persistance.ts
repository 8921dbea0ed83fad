// The browser may evict a site's storage when the disk runs low, unless the site was
// granted persistent storage. The request is made at setup and after each unlock until
// granted; Settings shows where it stands and how much space is used and left.

export interface EtatStockage {
  /** null when the browser has no storage manager (old engine, insecure context). */
  persistant: boolean | null;
  utilise: number | null;
  quota: number | null;
}

const gestionnaire = (): StorageManager | null =>
  typeof navigator !== 'undefined' && navigator.storage && typeof navigator.storage.persisted === 'function'
    ? navigator.storage
    : null;

/** Asks once more unless already granted; answers whether storage is persistent (null: cannot tell). */
export async function demanderStockagePersistant(): Promise<boolean | null> {
  const g = gestionnaire();
  if (!g) return null;
  try {
    if (await g.persisted()) return true;
    return typeof g.persist === 'function' ? await g.persist() : false;
  } catch {
    return null;
  }
}

export async function lireEtatStockage(): Promise<EtatStockage> {
  const g = gestionnaire();
  if (!g) return { persistant: null, utilise: null, quota: null };
  const [persistant, estimation] = await Promise.all([
    g.persisted().catch(() => null),
    typeof g.estimate === 'function' ? g.estimate().catch(() => null) : Promise.resolve(null),
  ]);
  const nombre = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);
  return { persistant, utilise: nombre(estimation?.usage), quota: nombre(estimation?.quota) };
}

/** "12,3 Mo", "1,5 Go": one decimal, French separators. */
export function octetsLisibles(n: number): string {
  const unites = ['octets', 'Ko', 'Mo', 'Go', 'To'];
  let v = n;
  let i = 0;
  while (v >= 1024 && i < unites.length - 1) {
    v /= 1024;
    i++;
  }
  return i === 0
    ? `${Math.round(v)} octets`
    : `${v.toLocaleString('fr-FR', { maximumFractionDigits: 1 })} ${unites[i]}`;
}

/** The sentence Settings shows. */
export function texteEtatStockage(e: EtatStockage): string {
  const protege =
    e.persistant === true
      ? 'Stockage protégé : le navigateur ne l’effacera pas pour faire de la place.'
      : e.persistant === false
        ? 'Stockage non protégé : le navigateur pourrait l’effacer si le disque manque de place. Faites des sauvegardes régulières.'
        : 'Protection du stockage inconnue sur ce navigateur.';
  if (e.utilise === null || e.quota === null) return protege;
  const reste = Math.max(0, e.quota - e.utilise);
  return `${protege} ${octetsLisibles(e.utilise)} utilisés, ${octetsLisibles(reste)} disponibles.`;
}
