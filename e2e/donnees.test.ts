// The store's transactions checked in a real engine: fake-indexeddb does not end
// transactions the way a browser does.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lancerChromium, type Browser, type Page } from './outils';
import { servirEntree } from '../outils/banc.mjs';
import type { VestraDonnees } from './fixtures/donnees-entree';

/** The test page: its modules on `window.vestra`, and what a test leaves there. */
type FenetreBanc = Window & { vestra: VestraDonnees; partages: number };

let navigateur: Browser;
let page: Page;
let fermer: () => Promise<void>;

beforeAll(async () => {
  const serveur = await servirEntree('e2e/fixtures/donnees-entree.ts');
  fermer = serveur.fermer;
  navigateur = await lancerChromium();
  page = await navigateur.newPage();
  await page.goto(serveur.url);
  await page.waitForFunction(() => document.title === 'pret');
});

afterAll(async () => {
  await navigateur?.close();
  await fermer?.();
});

describe('record store in Chromium', () => {
  it('saves and deletes with chained journal entries inside the transaction', async () => {
    const r = await page.evaluate(async () => {
      const v = (window as unknown as FenetreBanc).vestra;
      const a = await v.enregistrerFiche('ventes_factures', { numero: 'VTE-1', quantite: 2 }, 'awa');
      const b = await v.enregistrerFiche('ventes_factures', { id: a.id, quantite: 3 }, 'awa');
      await v.supprimerFiches('ventes_factures', [a.id], 'awa');
      const journal = await v.lireJournal();
      return {
        version: b.version_enregistrement,
        actions: journal.map((e) => e.action),
        verif: await v.verifierJournal(),
        t: await v.lireTombstones(),
      };
    });
    expect(r.version).toBe(2);
    expect(r.actions).toEqual(['CREATION', 'MODIFICATION', 'SUPPRESSION_GROUPEE']);
    expect(r.verif).toEqual({ intact: true, total: 3 });
    expect(r.t).toHaveLength(1);
  });

  it('rolls back record and tombstones when the journal write fails', async () => {
    const r = await page.evaluate(async () => {
      const v = (window as unknown as FenetreBanc).vestra;
      await v.enregistrerFiche('clients_repertoire', { id: 'c1', nom_complet: 'avant' }, 'awa');
      const instantane = async () =>
        JSON.stringify({
          f: await v.lireTable('clients_repertoire'),
          t: await v.lireTombstones(),
          j: await v.lireJournal(),
        });
      const avant = await instantane();
      const original = IDBObjectStore.prototype.add;
      // A full disk on the journal store only.
      IDBObjectStore.prototype.add = function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore['add']>) {
        if (this.name === 'journal') throw new DOMException('disque plein', 'QuotaExceededError');
        return original.apply(this, args);
      };
      const erreurs: string[] = [];
      try {
        await v
          .enregistrerFiche('clients_repertoire', { id: 'c1', nom_complet: 'après' }, 'awa')
          .catch((e: Error) => erreurs.push(e.message));
        await v.supprimerFiches('clients_repertoire', ['c1'], 'awa').catch((e: Error) => erreurs.push(e.message));
      } finally {
        IDBObjectStore.prototype.add = original;
      }
      return { egal: avant === (await instantane()), erreurs };
    });
    expect(r.erreurs).toEqual(['disque plein', 'disque plein']);
    expect(r.egal).toBe(true);
  });

  it('writes record and journal entry in one transaction without waiting on WebCrypto', async () => {
    // WebCrypto answers in a later task, which ends an IndexedDB transaction in a real
    // engine: every WebCrypto call is delayed by a task here and counted, so a write
    // that awaited one inside its transaction would fail, and one that used it at all shows.
    const r = await page.evaluate(async () => {
      const v = (window as unknown as FenetreBanc).vestra;
      const subtle = crypto.subtle as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>;
      const noms = ['digest', 'importKey', 'deriveBits', 'deriveKey', 'sign', 'encrypt'];
      const originaux = new Map(noms.map((n) => [n, subtle[n]]));
      let appels = 0;
      for (const n of noms) {
        const original = originaux.get(n)!;
        subtle[n] = (...a: unknown[]) => {
          appels++;
          return new Promise((ok) => setTimeout(ok, 0)).then(() => original.apply(crypto.subtle, a));
        };
      }
      const avant = (await v.lireJournal()).length;
      try {
        const f = await v.enregistrerFiche('articles_stock', { designation: 'Ciment', quantite: 4 }, 'awa');
        await v.enregistrerFiche('articles_stock', { id: f.id, quantite: 5 }, 'awa');
        await v.supprimerFiches('articles_stock', [f.id], 'awa');
      } finally {
        for (const n of noms) subtle[n] = originaux.get(n)!;
      }
      const journal = await v.lireJournal();
      return {
        appels,
        actions: journal.slice(avant).map((e) => [e.action, e.utilisateur]),
        verif: await v.verifierJournal(),
        table: await v.lireTable('articles_stock'),
      };
    });
    expect(r.appels).toBe(0);
    expect(r.actions).toEqual([
      ['CREATION', 'awa'],
      ['MODIFICATION', 'awa'],
      ['SUPPRESSION_GROUPEE', 'awa'],
    ]);
    expect(r.verif.intact).toBe(true);
    expect(r.table).toEqual([]);
  });
});
