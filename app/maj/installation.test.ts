// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ecrireObjet, lireCle, lireTout } from '../donnees/base';
import { TABLES_MODULES } from '../donnees/catalogue';
import { enregistrerFiche } from '../donnees/fiches';
import { lireJournal, verifierJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import {
  CLE_COPIE_PREVENTIVE,
  ETAPE_CONTROLE,
  ETAPE_PRETE,
  ETAPE_SAUVEGARDE,
  ETAPE_TELECHARGEMENT,
  MSG_COUPE,
  MSG_ENDOMMAGE,
  MSG_LANCE,
  ecrireCopiePreventive,
  etapeEnCours,
  installerMiseAJour,
  megaOctets,
  msgEnregistre,
  msgInterrompu,
  nomFichierMaj,
  type CopiePreventive,
  type ProgressionMaj,
} from './installation';
import { MSG_SIGNATURE_REFUSEE } from './manifeste';
import { empreinte, installeurEssai, manifesteSigne, nouvellesCles } from './test-outils';

const cles = nouvellesCles();
const octets = installeurEssai(300_000);
const globale = globalThis as { __VESTRA_PONT__?: { invoquer: (c: string, a: unknown) => Promise<unknown> } };

async function donnees(): Promise<void> {
  await enregistrerFiche(TABLES_MODULES[0], { numero: 'VTE-1' }, 'awa');
  await enregistrerFiche(TABLES_MODULES[1], { nom: 'Client A' }, 'awa');
  await enregistrerFiche(TABLES_MODULES[1], { nom: 'Client B', est_formation: true }, 'awa');
  await ecrireObjet('parametres', { cle: 'structure', valeur: { nomOrganisme: 'Boutique Awa' } });
  await ecrireObjet('comptes', { id: 'c1', identifiant: 'awa', role: 'proprietaire', actif: true });
}

const actions = async () => (await lireJournal()).map((e) => [e.action, e.cible, e.details]);
const copie = async () => (await lireCle<{ valeur: CopiePreventive }>('meta', CLE_COPIE_PREVENTIVE))?.valeur;

function flux(morceaux: Uint8Array[], coupure = false): ReadableStream<Uint8Array> {
  let i = 0;
  return new ReadableStream({
    pull(c) {
      if (i < morceaux.length) c.enqueue(morceaux[i++]);
      else if (coupure) c.error(new TypeError('network error'));
      else c.close();
    },
  });
}

beforeEach(async () => {
  await baseNeuve();
  await donnees();
});
afterEach(() => {
  delete globale.__VESTRA_PONT__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('preventive copy', () => {
  it('keeps every record of the module tables, the identity and the number of accounts, with its entry', async () => {
    const n = await ecrireCopiePreventive('awa', new Date('2026-12-02T10:00:00.000Z'));
    expect(n).toBe(3);
    const c = await copie();
    expect(c).toMatchObject({
      cree_le_utc: '2026-12-02T10:00:00.000Z',
      version_avant_maj: '2.2.0',
      identifiant_paquet: 'com.vestra.orvalis',
      total_fiches: 3,
      structure: { nomOrganisme: 'Boutique Awa' },
      comptes_nb: 1,
    });
    expect(Object.keys(c!.tables)).toEqual([...TABLES_MODULES]);
    expect(c!.tables[TABLES_MODULES[1]]).toEqual(await lireTout(TABLES_MODULES[1]));
    expect((await actions()).at(-1)).toEqual(['SAUVEGARDE_PREVENTIVE_MAJ', '2.2.0', '3 fiche(s) protégées']);
    expect((await verifierJournal()).intact).toBe(true);
  });

  it('replaces the previous copy and stores null without an identity', async () => {
    await ecrireCopiePreventive('awa');
    await enregistrerFiche(TABLES_MODULES[2], { reference: 'A1' }, 'awa');
    expect(await ecrireCopiePreventive('awa')).toBe(4);
    expect((await lireTout<{ cle: string }>('meta')).filter((l) => l.cle === CLE_COPIE_PREVENTIVE)).toHaveLength(1);
    expect((await copie())?.tables[TABLES_MODULES[2]]).toHaveLength(1);
    await baseNeuve();
    expect(await ecrireCopiePreventive('awa')).toBe(0);
    expect(await copie()).toMatchObject({ total_fiches: 0, structure: null, comptes_nb: 0 });
  });
});

describe('installerMiseAJour through the native host', () => {
  it('takes the copy, hands the download to the host and journals both steps', async () => {
    const m = manifesteSigne(cles, octets, { filename: 'VESTRA_orvalis_v2.3.0.exe' });
    const appels: unknown[] = [];
    globale.__VESTRA_PONT__ = {
      invoquer: async (c, a) => {
        appels.push([c, a]);
        expect(await copie()).toBeDefined();
        return JSON.stringify({ message: 'Installeur vérifié.', ok: true, path: '/u/setup.exe', sha256: 'x' });
      },
    };
    const etapes: ProgressionMaj[] = [];
    const r = await installerMiseAJour(m, 'awa', (p) => etapes.push(p), { cles: [cles.publique] });
    expect(r).toEqual({ ok: true, cheminLocal: '/u/setup.exe', message: 'Installeur vérifié.' });
    expect(appels).toEqual([
      [
        'telecharger_et_lancer_maj_exe',
        { url: m.download_url, nomFichier: 'VESTRA_orvalis_v2.3.0.exe', sha256Attendu: empreinte(octets) },
      ],
    ]);
    expect(etapes).toEqual([
      { pourcentage: 2, etape: ETAPE_SAUVEGARDE },
      { pourcentage: 5, etape: ETAPE_TELECHARGEMENT },
      { pourcentage: 20, etape: etapeEnCours(20) },
      { pourcentage: 100, etape: etapeEnCours(100) },
    ]);
    expect(await actions()).toEqual(
      expect.arrayContaining([
        ['SAUVEGARDE_PREVENTIVE_MAJ', '2.2.0', '3 fiche(s) protégées'],
        ['INSTALLATION_MAJ_VERIFIEE', '2.3.0', empreinte(octets).slice(0, 16)],
      ]),
    );
  });

  it('says the installer was launched when the host gives no message', async () => {
    globale.__VESTRA_PONT__ = { invoquer: async () => ({ ok: true, path: 'C:\\s.exe' }) };
    const r = await installerMiseAJour(manifesteSigne(cles, octets), 'awa', () => {}, { cles: [cles.publique] });
    expect(r).toEqual({ ok: true, cheminLocal: 'C:\\s.exe', message: MSG_LANCE });
  });

  it('reports the command error and keeps the copy, without an installation entry', async () => {
    globale.__VESTRA_PONT__ = {
      invoquer: async () => {
        throw new Error('Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.');
      },
    };
    const r = await installerMiseAJour(manifesteSigne(cles, octets), 'awa', () => {}, { cles: [cles.publique] });
    expect(r).toEqual({
      ok: false,
      message:
        'Échec de la mise à jour Windows : Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.',
    });
    expect(await copie()).toBeDefined();
    expect((await actions()).map((a) => a[0])).not.toContain('INSTALLATION_MAJ_VERIFIEE');
  });

  it('refuses a manifest that does not verify, before any copy or download', async () => {
    const invoquer = vi.fn();
    globale.__VESTRA_PONT__ = { invoquer };
    const r = await installerMiseAJour(manifesteSigne(nouvellesCles(), octets), 'awa', () => {}, {
      cles: [cles.publique],
    });
    expect(r).toEqual({ ok: false, message: MSG_SIGNATURE_REFUSEE });
    expect(invoquer).not.toHaveBeenCalled();
    expect(await copie()).toBeUndefined();
  });
});

describe('installerMiseAJour in a plain browser', () => {
  const telechargements: { nom: string; type: string }[] = [];
  beforeEach(() => {
    telechargements.length = 0;
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => 'blob:x', revokeObjectURL: () => {} }));
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      telechargements.push({ nom: this.download, type: '' });
    });
  });

  it('downloads in chunks, checks the SHA-256 and saves the file', async () => {
    const m = manifesteSigne(cles, octets);
    const morceaux = [octets.subarray(0, 100_000), octets.subarray(100_000, 250_000), octets.subarray(250_000)];
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(flux(morceaux), { status: 200, headers: { 'Content-Length': '300000' } })),
    );
    const etapes: ProgressionMaj[] = [];
    const r = await installerMiseAJour(m, 'awa', (p) => etapes.push(p), { cles: [cles.publique] });
    expect(r).toEqual({ ok: true, cheminLocal: 'VESTRA_orvalis_v2.3.0.exe', message: msgEnregistre('2.3.0') });
    expect(telechargements.map((t) => t.nom)).toEqual(['VESTRA_orvalis_v2.3.0.exe']);
    expect(etapes.map((e) => e.pourcentage)).toEqual([2, 33, 83, 96, 98, 100]);
    expect(etapes[1].etape).toBe(`Téléchargement : ${megaOctets(100_000)} Mo / ${megaOctets(300_000)} Mo`);
    expect(etapes[1].etape).toBe('Téléchargement : 0,10 Mo / 0,29 Mo');
    expect(etapes.slice(-2).map((e) => e.etape)).toEqual([ETAPE_CONTROLE, ETAPE_PRETE]);
    expect((await actions()).at(-1)).toEqual(['TELECHARGEMENT_MAJ_VERIFIEE', '2.3.0', empreinte(octets).slice(0, 16)]);
  });

  it('shows 60 % while the size is unknown', async () => {
    const m = manifesteSigne(cles, octets, { size_bytes: undefined, platform: 'android' });
    vi.stubGlobal('fetch', async () => new Response(flux([octets]), { status: 200 }));
    const etapes: ProgressionMaj[] = [];
    const r = await installerMiseAJour(m, 'awa', (p) => etapes.push(p), { cles: [cles.publique] });
    expect(r.ok).toBe(true);
    expect(etapes[1]).toEqual({ pourcentage: 60, etape: 'Téléchargement : 0,29 Mo', recus: 300_000, total: undefined });
    expect(telechargements.map((t) => t.nom)).toEqual(['VESTRA_orvalis_v2.3.0.apk']);
  });

  it('refuses damaged bytes and saves nothing', async () => {
    const abime = octets.slice();
    abime[5000] ^= 1;
    vi.stubGlobal('fetch', async () => new Response(flux([abime]), { status: 200 }));
    const r = await installerMiseAJour(manifesteSigne(cles, octets), 'awa', () => {}, { cles: [cles.publique] });
    expect(r).toEqual({ ok: false, message: MSG_ENDOMMAGE });
    expect(telechargements).toEqual([]);
    expect((await actions()).map((a) => a[0])).not.toContain('TELECHARGEMENT_MAJ_VERIFIEE');
  });

  it('reports an error status and a cut transfer', async () => {
    vi.stubGlobal('fetch', async () => new Response('absent', { status: 404 }));
    expect(await installerMiseAJour(manifesteSigne(cles, octets), 'awa', () => {}, { cles: [cles.publique] })).toEqual({
      ok: false,
      message: msgInterrompu(404),
    });
    vi.stubGlobal('fetch', async () => new Response(flux([octets.subarray(0, 1000)], true), { status: 200 }));
    expect(await installerMiseAJour(manifesteSigne(cles, octets), 'awa', () => {}, { cles: [cles.publique] })).toEqual({
      ok: false,
      message: MSG_COUPE,
    });
    expect(telechargements).toEqual([]);
  });
});

describe('nomFichierMaj', () => {
  it('uses the given name, else the product slug and version with .exe or .apk', () => {
    expect(nomFichierMaj({ filename: ' setup.exe ', latest_version: '2.3.0' })).toBe('setup.exe');
    expect(nomFichierMaj({ slug: 'orvalis', latest_version: '2.3.0', platform: 'windows' })).toBe(
      'VESTRA_orvalis_v2.3.0.exe',
    );
    expect(nomFichierMaj({ slug: 'orvalis', latest_version: '2.3.0', platform: 'android' })).toBe(
      'VESTRA_orvalis_v2.3.0.apk',
    );
    expect(nomFichierMaj({ latest_version: '2.3.0' })).toBe('VESTRA_orvalis_v2.3.0.apk');
  });
});
