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

  it('loses the transaction if a digest were awaited from WebCrypto inside it', async () => {
    // Shows why the journal digest is computed synchronously.
    const message = await page.evaluate(async () => {
      const v = (window as unknown as FenetreBanc).vestra;
      try {
        await v.transaction(['journal'], 'readwrite', async (tx: IDBTransaction) => {
          // Derivation runs off the main thread and resolves in a later task; whether a bare
          // digest does varies by engine, so nothing WebCrypto may be awaited here.
          const cle = await crypto.subtle.importKey('raw', new Uint8Array(4), 'PBKDF2', false, ['deriveBits']);
          await crypto.subtle.deriveBits(
            { name: 'PBKDF2', hash: 'SHA-256', salt: new Uint8Array(4), iterations: 1000 },
            cle,
            256,
          );
          tx.objectStore('journal').add({ id: 'x', horodatage: 'x' });
        });
        return 'écrit';
      } catch (e) {
        return (e as Error).name;
      }
    });
    expect(['TransactionInactiveError', 'InvalidStateError']).toContain(message);
  });
});
