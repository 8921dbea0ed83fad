import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MSG_NON_CERTIFIEE, MSG_SIGNATURE_REFUSEE } from './manifeste';
import { CLE_DERNIERE_VERIFICATION } from './rappel';
import { installeurEssai, manifesteSigne, nouvellesCles } from './test-outils';
import {
  MSG_HORS_LIGNE,
  adressesManifeste,
  msgAJour,
  msgDejaDerniere,
  msgDisponible,
  slugProduit,
  verifierMiseAJour,
} from './verification';

const cles = nouvellesCles();
const octets = installeurEssai();
const globale = globalThis as { __VESTRA_PONT__?: { invoquer: (c: string, a: unknown) => Promise<unknown> } };
const stockage = new Map<string, string>();

const reponse = (status: number, corps: unknown) =>
  new Response(typeof corps === 'string' ? corps : JSON.stringify(corps), { status });

beforeEach(() => {
  stockage.clear();
  vi.stubGlobal('localStorage', {
    getItem: (c: string) => stockage.get(c) ?? null,
    setItem: (c: string, v: string) => void stockage.set(c, v),
    removeItem: (c: string) => void stockage.delete(c),
  });
});
afterEach(() => {
  delete globale.__VESTRA_PONT__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('manifest addresses', () => {
  it('takes the product slug from the package identifier', () => {
    expect(slugProduit()).toBe('orvalis');
    expect(slugProduit('COM.VESTRA.Orvalis.Pro_2')).toBe('orvalis-pro-2');
  });

  it('asks both paths with the slug, the running version and the platform', () => {
    expect(adressesManifeste('windows')).toEqual([
      'https://maj.vestra.example/wp-json/vestra/v2/update/manifest?app=orvalis&current=2.2.0&platform=windows',
      'https://maj.vestra.example/index.php?rest_route=/vestra/v2/update/manifest&app=orvalis&current=2.2.0&platform=windows',
    ]);
    expect(adressesManifeste('android', 'h.example', '2.2.0 b')[0]).toBe(
      'https://h.example/wp-json/vestra/v2/update/manifest?app=orvalis&current=2.2.0%20b&platform=android',
    );
  });
});

describe('verifierMiseAJour in a plain browser', () => {
  it('tries the second address when the first is not JSON, and offers a verified version', async () => {
    const m = manifesteSigne(cles, octets);
    const vus: string[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        vus.push(url);
        expect(init.headers).toEqual({ Accept: 'application/json' });
        return vus.length === 1 ? reponse(200, '<html>maintenance</html>') : reponse(200, m);
      }),
    );
    const r = await verifierMiseAJour({ cles: [cles.publique], maintenant: () => 1234 });
    expect(vus).toEqual(adressesManifeste('android'));
    expect(r).toEqual({
      ok: true,
      miseAJourDisponible: true,
      versionActuelle: '2.2.0',
      derniereVersion: '2.3.0',
      manifeste: m,
      message: msgDisponible('2.3.0'),
    });
    expect(stockage.get(CLE_DERNIERE_VERIFICATION)).toBe('1234');
  });

  it.each([
    [{ ok: true, latest_version: 'v2.2.0' }, msgAJour('2.2.0')],
    [{ ok: true, latest_version: '2.1.9' }, msgAJour('2.2.0')],
    [{ ok: false, message: 'Rien de neuf.' }, 'Rien de neuf.'],
    [{ ok: true }, msgDejaDerniere('2.2.0')],
    [null, msgDejaDerniere('2.2.0')],
  ])('reports no update for %j', async (corps, message) => {
    vi.stubGlobal('fetch', async () => reponse(200, corps));
    const r = await verifierMiseAJour({ cles: [cles.publique] });
    expect(r).toMatchObject({ ok: true, miseAJourDisponible: false, message });
    expect(r.manifeste).toBeUndefined();
  });

  it('refuses a newer version that is not certified or not signed by a known key', async () => {
    vi.stubGlobal('fetch', async () => reponse(200, manifesteSigne(cles, octets, { statut_certification: 'NON' })));
    expect(await verifierMiseAJour({ cles: [cles.publique] })).toMatchObject({ ok: false, message: MSG_NON_CERTIFIEE });
    vi.stubGlobal('fetch', async () => reponse(200, manifesteSigne(nouvellesCles(), octets)));
    expect(await verifierMiseAJour({ cles: [cles.publique] })).toMatchObject({
      ok: false,
      miseAJourDisponible: false,
      message: MSG_SIGNATURE_REFUSEE,
    });
  });

  it('says the connection is unavailable when no address answers usefully', async () => {
    const appels = vi.fn();
    vi.stubGlobal('fetch', async (url: string) => {
      appels(url);
      if (appels.mock.calls.length === 1) throw new TypeError('Failed to fetch');
      return reponse(200, '   ');
    });
    expect(await verifierMiseAJour()).toMatchObject({ ok: false, miseAJourDisponible: false, message: MSG_HORS_LIGNE });
    expect(appels).toHaveBeenCalledTimes(2);
    expect(stockage.has(CLE_DERNIERE_VERIFICATION)).toBe(false);
  });

  it('tries the next address after an error status', async () => {
    const m = manifesteSigne(cles, octets);
    let n = 0;
    vi.stubGlobal('fetch', async () => (++n === 1 ? reponse(503, m) : reponse(200, m)));
    expect(await verifierMiseAJour({ cles: [cles.publique] })).toMatchObject({ ok: true, miseAJourDisponible: true });
  });

  it('gives up a direct fetch after 12 s', async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      'fetch',
      (_url: string, init: RequestInit) =>
        new Promise((_ok, ko) => init.signal?.addEventListener('abort', () => ko(new DOMException('abort')))),
    );
    const attente = verifierMiseAJour();
    await vi.advanceTimersByTimeAsync(11_999);
    let fini = false;
    void attente.then(() => (fini = true));
    await Promise.resolve();
    expect(fini).toBe(false);
    await vi.advanceTimersByTimeAsync(12_001);
    expect(await attente).toMatchObject({ ok: false, message: MSG_HORS_LIGNE });
    vi.useRealTimers();
  });
});

describe('verifierMiseAJour through the native host', () => {
  it('asks the host first, with the windows platform, and does not fetch when it answers', async () => {
    const m = manifesteSigne(cles, octets);
    const commandes: unknown[] = [];
    globale.__VESTRA_PONT__ = {
      invoquer: async (c, a) => {
        commandes.push([c, a]);
        return JSON.stringify({ status: 200, body: JSON.stringify(m), error: '' });
      },
    };
    const direct = vi.fn();
    vi.stubGlobal('fetch', direct);
    const r = await verifierMiseAJour({ cles: [cles.publique] });
    expect(r.miseAJourDisponible).toBe(true);
    expect(commandes).toEqual([['verifier_manifeste_maj_http', { url: adressesManifeste('windows')[0] }]]);
    expect(direct).not.toHaveBeenCalled();
  });

  it('fetches directly when the host got no answer (status 0) or failed', async () => {
    let n = 0;
    globale.__VESTRA_PONT__ = {
      invoquer: async () => {
        if (++n === 1) return JSON.stringify({ status: 0, body: '', error: 'curl: (6) Could not resolve host' });
        throw new Error('Destination manifeste non autorisée (UNI-33).');
      },
    };
    const vus: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      vus.push(url);
      return reponse(200, { ok: true, latest_version: '2.2.0' });
    });
    expect(await verifierMiseAJour()).toMatchObject({ ok: true, message: msgAJour('2.2.0') });
    expect(vus).toEqual([adressesManifeste('windows')[0]]);
  });

  it('moves to the second address when the host answers a status outside 200-299', async () => {
    const vus: string[] = [];
    globale.__VESTRA_PONT__ = {
      invoquer: async (_c, a) => {
        vus.push((a as { url: string }).url);
        return vus.length === 1
          ? { status: 404, body: 'introuvable', error: '' }
          : { status: 200, body: '{"ok":false}', error: '' };
      },
    };
    expect(await verifierMiseAJour()).toMatchObject({ ok: true, message: msgDejaDerniere('2.2.0') });
    expect(vus).toEqual(adressesManifeste('windows'));
  });
});
