// Automatic backups with an injected clock and a stand-in for the host's commands: the
// files written, when one is due, and a file restored byte for byte by the manual restore.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { lireTout } from '../donnees/base';
import { MODULES } from '../donnees/catalogue';
import { enregistrerFiche, genererExemples } from '../donnees/fiches';
import { baseNeuve } from '../donnees/test-outils';
import type { Fiche } from '../donnees/types';
import { base64VersOctets } from '../commun/base64';
import { activerSauvegardeAuto, sauvegardeEnRetard, sauvegarderSiDu, JOUR_MS } from './automatique';
import { dechiffrerSauvegarde } from './chiffrement';
import { restaurerSauvegarde } from './sauvegarde';
import { lireReglagesSauvegarde } from './reglages';

const PHRASE = 'Mangue 2026 !';
const T0 = Date.parse('2026-12-14T08:00:00.000Z');
let fichiers: Map<string, { octets: Uint8Array; automatique: boolean; dossier: string }>;
let cle: string | null;

beforeEach(async () => {
  await baseNeuve();
  const zone = new Map<string, string>();
  (globalThis as Record<string, unknown>).localStorage = {
    getItem: (k: string) => zone.get(k) ?? null,
    setItem: (k: string, v: string) => void zone.set(k, String(v)),
    removeItem: (k: string) => void zone.delete(k),
    contenu: () => [...zone.values()].join('\n'),
  };
  expect(lireReglagesSauvegarde().actif).toBe(false);
  fichiers = new Map();
  cle = null;
  (globalThis as Record<string, unknown>).__VESTRA_PONT__ = {
    invoquer: async (commande: string, a: Record<string, unknown>) => {
      if (commande === 'garder_cle_sauvegarde') cle = String(a.cle);
      else if (commande === 'lire_cle_sauvegarde') return cle;
      else if (commande === 'oublier_cle_sauvegarde') cle = null;
      else if (commande === 'ecrire_sauvegarde') {
        fichiers.set(String(a.nomFichier), {
          octets: base64VersOctets(String(a.contenuBase64)),
          automatique: a.automatique === true,
          dossier: String(a.dossier),
        });
        return { chemin: `/cle/${String(a.nomFichier)}`, supprimees: 0 };
      } else if (commande === 'ecrire_tete_journal' || commande === 'lire_tete_journal') return null;
      else throw new Error(`commande inattendue ${commande}`);
      return null;
    },
  };
});
afterEach(() => {
  delete (globalThis as Record<string, unknown>).__VESTRA_PONT__;
  delete (globalThis as Record<string, unknown>).localStorage;
});

const tables = async () => {
  const r: Record<string, string[]> = {};
  for (const m of MODULES) r[m.table] = (await lireTout<Fiche>(m.table)).map((f) => JSON.stringify(f));
  return r;
};

describe('automatic backups', () => {
  it('writes one file a day when something changed, readable with the passphrase alone', async () => {
    await genererExemples('proprietaire');
    expect(await sauvegarderSiDu(T0)).toEqual({ fait: false, raison: 'inactif' });
    await activerSauvegardeAuto(PHRASE, '/media/cle');
    // The passphrase is kept nowhere; the key alone went to the host.
    expect((localStorage as unknown as { contenu(): string }).contenu()).not.toContain(PHRASE);
    expect((localStorage as unknown as { contenu(): string }).contenu()).toContain('"actif":true');
    expect(cle).not.toContain(PHRASE);

    const cas: [string, number, (() => Promise<unknown>) | null, string | null][] = [
      ['first one', T0, null, 'fait'],
      [
        'an hour later',
        T0 + 3_600_000,
        () => enregistrerFiche('clients_repertoire', { nom_complet: 'Awa' }, 'p'),
        'pas_du',
      ],
      ['a day later, changed', T0 + JOUR_MS, null, 'fait'],
      ['two days later, unchanged', T0 + 2 * JOUR_MS, null, 'inchange'],
      [
        'three days later, changed',
        T0 + 3 * JOUR_MS,
        () => enregistrerFiche('clients_repertoire', { nom_complet: 'Bo' }, 'p'),
        'fait',
      ],
    ];
    for (const [nom, quand, changer, attendu] of cas) {
      if (changer) await changer();
      const r = await sauvegarderSiDu(quand);
      expect(r.fait ? 'fait' : (r as { raison: string }).raison, nom).toBe(attendu);
      if (r.fait) expect(r.ok, nom).toBe(true);
    }
    expect([...fichiers.keys()]).toEqual([
      `orv-sauvegarde-auto-${T0}.vestra.json`,
      `orv-sauvegarde-auto-${T0 + JOUR_MS}.vestra.json`,
      `orv-sauvegarde-auto-${T0 + 3 * JOUR_MS}.vestra.json`,
    ]);
    expect([...fichiers.values()].every((f) => f.automatique && f.dossier === '/media/cle')).toBe(true);
    expect(lireReglagesSauvegarde().derniereMs).toBe(T0 + 3 * JOUR_MS);
    expect(sauvegardeEnRetard(T0 + 11 * JOUR_MS)).toBe(true);
    expect(sauvegardeEnRetard(T0 + 4 * JOUR_MS)).toBe(false);

    // The manual restore reads the last one unchanged, back to the same records.
    const avant = await tables();
    const dernier = fichiers.get(`orv-sauvegarde-auto-${T0 + 3 * JOUR_MS}.vestra.json`)!;
    const enveloppe = JSON.parse(new TextDecoder().decode(dernier.octets));
    expect(Object.keys(enveloppe)).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);
    await baseNeuve();
    await restaurerSauvegarde(await dechiffrerSauvegarde(enveloppe, PHRASE), 'p');
    expect(await tables()).toEqual(avant);
    // A wrong passphrase does not open it.
    await expect(dechiffrerSauvegarde(enveloppe, 'Mangue 2027 !')).rejects.toThrow();
  });
});
