// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLE_SECRET_PONT, capturerSecretPont, hotePresent, invoquer, plateforme, trouverPont } from './pont';

const SECRET = 'ab'.repeat(32);
type Globale = { __VESTRA_PONT__?: unknown; VestraNative?: unknown };
const g = globalThis as unknown as Globale;

beforeEach(() => {
  sessionStorage.clear();
  delete g.__VESTRA_PONT__;
  delete g.VestraNative;
  history.replaceState(null, '', '/');
});
afterEach(() => vi.unstubAllGlobals());

describe("secret du pont dans l'adresse", () => {
  it.each([
    [`/?a=1#pont=${SECRET}`, SECRET, '/?a=1'],
    [`/#ecran=journal&pont=${SECRET}`, SECRET, '/#ecran=journal'],
    ['/#pont=court', null, '/'], // malformed: dropped from the address, not kept
    [`/#pont=${SECRET.toUpperCase()}`, null, '/'],
    ['/#ecran=journal', null, '/#ecran=journal'], // other fragments are left alone
  ])('%s', (adresse, garde, reste) => {
    history.replaceState(null, '', adresse);
    capturerSecretPont();
    expect(sessionStorage.getItem(CLE_SECRET_PONT)).toBe(garde);
    expect(location.pathname + location.search + location.hash).toBe(reste);
  });
});

describe("page servie hors de la boucle locale (serveur d'équipe)", () => {
  it('ignore un secret de pont : aucun hôte natif derrière cette page', () => {
    const remplacements: string[] = [];
    vi.stubGlobal('location', {
      protocol: 'http:',
      hostname: '192.168.1.10',
      pathname: '/',
      search: '',
      hash: `#pont=${SECRET}`,
    });
    vi.stubGlobal('history', {
      state: null,
      replaceState: (_e: unknown, _t: string, a: string) => {
        remplacements.push(a);
      },
    });
    capturerSecretPont();
    expect(sessionStorage.getItem(CLE_SECRET_PONT)).toBeNull();
    expect(remplacements).toEqual(['/']); // still taken out of the address
    sessionStorage.setItem(CLE_SECRET_PONT, SECRET);
    expect(trouverPont()).toBeNull();
    expect(plateforme()).toBe('web');
  });
});

describe('choix du pont', () => {
  it('sans hôte : navigateur ordinaire', async () => {
    expect(trouverPont()).toBeNull();
    expect(hotePresent()).toBe(false);
    expect(plateforme()).toBe('web');
    await expect(invoquer('etat_serveur_wifi')).rejects.toThrow(/aucun hôte natif/);
    g.VestraNative = {};
    expect(plateforme()).toBe('android');
  });

  it('fenêtre de bureau : la fonction injectée, ses erreurs en Error', async () => {
    const appels: unknown[] = [];
    g.__VESTRA_PONT__ = {
      invoquer: async (commande: string, args: unknown) => {
        appels.push([commande, args]);
        if (commande === 'ouvrir_url_externe') throw new Error("Seule l'ouverture volontaire…");
        return '/home/awa/Documents/VESTRA Orvalis/x.pdf';
      },
    };
    // Takes precedence over a stored loopback secret.
    sessionStorage.setItem(CLE_SECRET_PONT, SECRET);
    const fetchEspion = vi.fn();
    vi.stubGlobal('fetch', fetchEspion);
    expect(plateforme()).toBe('windows');
    await expect(invoquer('enregistrer_fichier_local', { nomFichier: 'x.pdf' })).resolves.toBe(
      '/home/awa/Documents/VESTRA Orvalis/x.pdf',
    );
    await expect(invoquer('ouvrir_url_externe', { url: 'https://exemple.com' })).rejects.toThrow("Seule l'ouverture");
    expect(appels[0]).toEqual(['enregistrer_fichier_local', { nomFichier: 'x.pdf' }]);
    expect(fetchEspion).not.toHaveBeenCalled();
  });

  it('hôte sans fenêtre : POST sur /__pont__ avec le secret', async () => {
    history.replaceState(null, '', `/#pont=${SECRET}`);
    const reponses = [
      new Response(JSON.stringify({ ok: true, valeur: '/tmp/a.pdf' })),
      new Response(JSON.stringify({ ok: false, erreur: 'Caractère base64 invalide' })),
      new Response('<html>proxy</html>', { status: 502 }),
    ];
    const fetchEspion = vi.fn(async (_url: string, _init: RequestInit) => reponses.shift()!);
    vi.stubGlobal('fetch', fetchEspion);
    expect(hotePresent()).toBe(true);
    expect(location.hash).toBe('');
    await expect(invoquer('enregistrer_fichier_local', { contenuBase64: 'QUJD' })).resolves.toBe('/tmp/a.pdf');
    const [url, init] = fetchEspion.mock.calls[0];
    expect(url).toBe('/__pont__');
    expect(init.method).toBe('POST');
    expect((init.headers as Record<string, string>).Authorization).toBe(`Bearer ${SECRET}`);
    expect(JSON.parse(String(init.body))).toEqual({
      commande: 'enregistrer_fichier_local',
      args: { contenuBase64: 'QUJD' },
    });
    await expect(invoquer('enregistrer_fichier_local', {})).rejects.toThrow('Caractère base64 invalide');
    await expect(invoquer('x')).rejects.toThrow('HTTP 502');
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('Failed to fetch');
    });
    await expect(invoquer('x')).rejects.toThrow('Hôte natif injoignable : Failed to fetch');
  });
});
