import { afterEach, describe, expect, it, vi } from 'vitest';
import { demanderStockagePersistant, lireEtatStockage, octetsLisibles, texteEtatStockage } from './persistance';

function gestionnaire(persiste: boolean, accorde: boolean, estimation?: StorageEstimate) {
  const g = {
    persisted: vi.fn(async () => persiste),
    persist: vi.fn(async () => accorde),
    estimate: vi.fn(async () => estimation ?? {}),
  };
  vi.stubGlobal('navigator', { storage: g });
  return g;
}

afterEach(() => vi.unstubAllGlobals());

describe('persistent storage', () => {
  it.each([
    ['already granted: not asked again', true, false, true, 0],
    ['not yet: asked, granted', false, true, true, 1],
    ['not yet: asked, refused', false, false, false, 1],
  ])('%s', async (_cas, persiste, accorde, attendu, demandes) => {
    const g = gestionnaire(persiste, accorde);
    expect(await demanderStockagePersistant()).toBe(attendu);
    expect(g.persist).toHaveBeenCalledTimes(demandes);
  });

  it('cannot tell without a storage manager, or when it throws', async () => {
    vi.stubGlobal('navigator', {});
    expect(await demanderStockagePersistant()).toBeNull();
    expect(await lireEtatStockage()).toEqual({ persistant: null, utilise: null, quota: null });
    vi.stubGlobal('navigator', { storage: { persisted: () => Promise.reject(new Error('refus')) } });
    expect(await demanderStockagePersistant()).toBeNull();
  });

  it('says whether it is protected, and the space used and left', async () => {
    gestionnaire(false, false, { usage: 12_897_485, quota: 2_147_483_648 });
    const etat = await lireEtatStockage();
    expect(etat).toEqual({ persistant: false, utilise: 12_897_485, quota: 2_147_483_648 });
    expect(texteEtatStockage(etat)).toBe(
      'Stockage non protégé : le navigateur pourrait l’effacer si le disque manque de place. Faites des sauvegardes régulières. 12,3 Mo utilisés, 2 Go disponibles.',
    );
    expect(texteEtatStockage({ persistant: true, utilise: null, quota: null })).toBe(
      'Stockage protégé : le navigateur ne l’effacera pas pour faire de la place.',
    );
  });

  it.each([
    [0, '0 octets'],
    [1023, '1023 octets'],
    [1536, '1,5 Ko'],
    [5 * 1024 ** 3, '5 Go'],
  ])('%i bytes read as %s', (n, texte) => {
    expect(octetsLisibles(n).replace(/\u202f|\u00a0/g, ' ')).toBe(texte);
  });
});
