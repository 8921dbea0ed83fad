import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fermerBase } from '../donnees/base';
import { MSG_DISQUE_PLEIN } from '../donnees/disque';
import { baseNeuve, magasinRefusant } from '../donnees/test-outils';
import { appliquerChangementEquipe, lireTable } from '../donnees/fiches';
import { lireJournal } from '../donnees/journal';
import { definirEnvoyerModification, enregistrer, supprimer, type ContexteEcriture } from './canal';
import {
  copieEnregistree,
  copieSupprimee,
  copieTable,
  lireTableParLots,
  lireTablesEtRetenir,
  oublierCopies,
  relireTable,
  signature,
} from '../donnees/cacheTables';
import type { RequeteEcriture } from './formulaire';

const principal: ContexteEcriture = {
  table: 'ventes_factures',
  utilisateur: 'proprietaire',
  formation: false,
  secondaire: false,
};
const secondaire: ContexteEcriture = { ...principal, secondaire: true };

beforeEach(async () => {
  await baseNeuve();
  oublierCopies();
});
afterEach(() => definirEnvoyerModification(null));

describe('writes on the principal device', () => {
  it.each([
    ['the first write (the record)', 0],
    ['the journal entry, after the record', 1],
  ])('a full disk at %s leaves nothing half written and says what to do', async (_nom, permises) => {
    const garde = await enregistrer(principal, { numero: 'VTE-0' }, null);
    const avant = { table: await lireTable('ventes_factures'), journal: await lireJournal() };
    const retablir = magasinRefusant(permises);
    try {
      const r = await enregistrer(principal, { numero: 'VTE-1', quantite: 2 }, null);
      expect(r).toEqual({ ok: false, message: MSG_DISQUE_PLEIN });
      const s = await supprimer(principal, [String(garde.record?.id)]);
      expect(s).toEqual({ ok: false, message: MSG_DISQUE_PLEIN, supprimes: [] });
    } finally {
      retablir();
    }
    expect({ table: await lireTable('ventes_factures'), journal: await lireJournal() }).toEqual(avant);
  });

  it("the owner's save from a form opened before a collaborator's change is a conflict, not an overwrite", async () => {
    const cree = await enregistrer(
      principal,
      { numero: 'VTE-1', quantite: 1, prix_unitaire: 100, note: 'avant' },
      null,
    );
    const id = String(cree.record?.id);
    // The owner opens "Modifier" at version 1; a phone's change lands meanwhile.
    await appliquerChangementEquipe(
      'ventes_factures',
      { id, op_uuid: 'op-tel', quantite: 7, prix_unitaire: 100, note: 'du téléphone' },
      'awa',
      { base: 1 },
    );
    const r = await enregistrer(principal, { id, numero: 'VTE-1', quantite: 2, prix_unitaire: 100, note: 'bureau' }, 1);
    expect(r).toMatchObject({ ok: false, conflit: true });
    expect(r.entreeConflit).toMatchObject({
      table: 'ventes_factures',
      id,
      source: 'wifi',
      local: { quantite: 2, note: 'bureau', version_enregistrement: 1 },
      distant: { quantite: 7, note: 'du téléphone', montant_total: 700, version_enregistrement: 2 },
    });
    const [stockee] = await lireTable('ventes_factures');
    expect(stockee).toMatchObject({ quantite: 7, note: 'du téléphone', version_enregistrement: 2 });
    expect((await lireJournal()).map((e) => e.action)).toEqual(['CREATION', 'MODIFICATION']);
  });

  it('a save of a record nobody else touched goes through as before', async () => {
    const cree = await enregistrer(principal, { numero: 'VTE-1', note: 'avant' }, null);
    const id = String(cree.record?.id);
    const r = await enregistrer(principal, { id, numero: 'VTE-1', note: 'après' }, 1);
    expect(r).toMatchObject({ ok: true, record: { note: 'après', version_enregistrement: 2 } });
    // A form opened on a record without a version counts it as 1.
    const r2 = await enregistrer(principal, { id, numero: 'VTE-1', note: 'encore' }, 2);
    expect(r2.record?.version_enregistrement).toBe(3);
  });

  it('saves through the store with a journal entry, then deletes in one batch', async () => {
    const r = await enregistrer(principal, { numero: 'VTE-1', quantite: 2 }, null);
    expect(r.ok).toBe(true);
    const id = String(r.record?.id);
    expect(await lireTable('ventes_factures')).toHaveLength(1);
    const s = await supprimer(principal, [id]);
    expect(s).toEqual({ ok: true, supprimes: [id] });
    expect(await lireTable('ventes_factures')).toHaveLength(0);
    const actions = (await lireJournal()).map((e) => e.action);
    expect(actions).toContain('CREATION');
    expect(actions).toContain('SUPPRESSION_GROUPEE');
  });
  it('a secondary device in training mode writes locally too', async () => {
    const envoyes: RequeteEcriture[] = [];
    definirEnvoyerModification(async (q) => {
      envoyes.push(q);
      return { ok: true };
    });
    const r = await enregistrer({ ...secondaire, formation: true }, { numero: 'VTE-F' }, null);
    expect(r.ok).toBe(true);
    expect(envoyes).toEqual([]);
    expect((await lireTable('ventes_factures'))[0]).toMatchObject({ numero: 'VTE-F', est_formation: true });
  });
});

describe('writes of a secondary device', () => {
  it('sends the save with its base version and reads the answer', async () => {
    const envoyes: RequeteEcriture[] = [];
    definirEnvoyerModification(async (q) => {
      envoyes.push(q);
      return { conflit: true };
    });
    const r = await enregistrer(secondaire, { id: 'abc', numero: 'VTE-1' }, 4);
    expect(r).toMatchObject({
      ok: false,
      conflit: true,
      message: 'Conflit détecté : choisissez la version dans la fenêtre de résolution.',
    });
    expect(envoyes[0]).toMatchObject({
      type: 'upsert',
      table: 'ventes_factures',
      base_version: 4,
      record: { id: 'abc', version_enregistrement: 5 },
    });
    expect(await lireTable('ventes_factures')).toHaveLength(0);
  });
  it('a channel that throws is a refusal, not a crash', async () => {
    definirEnvoyerModification(async () => {
      throw new Error('Réseau coupé');
    });
    expect(await enregistrer(secondaire, { numero: 'X' }, null)).toMatchObject({ ok: false, message: 'Réseau coupé' });
  });
  it('deletes one id at a time and stops at the first refusal', async () => {
    const vus: string[] = [];
    definirEnvoyerModification(async (q) => {
      vus.push(String(q.id));
      if (q.id === 'c') return { ok: false };
      return q.id === 'b' ? { horsLigne: true } : { ok: true };
    });
    const r = await supprimer(secondaire, ['a', 'b', 'c', 'd', 'e']);
    expect(r).toEqual({ ok: false, message: "Suppression refusée par l'appareil maître.", supprimes: ['a', 'b'] });
    expect(vus).toEqual(['a', 'b', 'c']);
  });
});

describe('tables held in memory', () => {
  it('a fresh read replaces the copy only when something changed', async () => {
    expect(copieTable('ventes_factures')).toBeUndefined();
    expect(await relireTable('ventes_factures')).toEqual([]);
    expect(await relireTable('ventes_factures')).toBeNull();
    const r = await enregistrer(principal, { numero: 'VTE-1' }, null);
    const fraiche = await relireTable('ventes_factures');
    expect(fraiche?.map((f) => f.numero)).toEqual(['VTE-1']);
    // A save made by the screen updates the copy at once; the next read then matches it.
    const suivante = copieEnregistree('ventes_factures', { ...(r.record as { id: string }), numero: 'VTE-1b' });
    expect(suivante?.map((f) => f.numero)).toEqual(['VTE-1b']);
    expect(copieSupprimee('ventes_factures', [String(r.record?.id)])).toEqual([]);
  });
  it('a read that started before a write of this page never replaces the copy', async () => {
    await relireTable('ventes_factures');
    const lente = relireTable('ventes_factures');
    // The screen's own save lands in the copy while the read still runs.
    copieEnregistree('ventes_factures', { id: 'local', numero: 'VTE-2', modifie_le: '2026-01-01T00:00:00.000Z' });
    expect(await lente).toBeNull();
    expect(copieTable('ventes_factures')?.map((f) => f.numero)).toEqual(['VTE-2']);
  });
  it("the recount's reading becomes the copy, except where this page wrote meanwhile", async () => {
    await enregistrer(principal, { numero: 'VTE-1' }, null);
    await lireTablesEtRetenir(['ventes_factures', 'clients_repertoire']);
    const copie = copieTable('ventes_factures');
    expect(copie?.map((f) => f.numero)).toEqual(['VTE-1']);
    expect(copieTable('clients_repertoire')).toEqual([]);
    // The screen opens on it without reading the table again.
    expect(await relireTable('ventes_factures')).toBeNull();
    // Nothing changed: the same copy (and its sorted views) is kept.
    await lireTablesEtRetenir(['ventes_factures']);
    expect(copieTable('ventes_factures')).toBe(copie);
    // A save of this page while the recount reads wins over the older reading.
    const lente = lireTablesEtRetenir(['ventes_factures']);
    copieEnregistree('ventes_factures', { id: 'local', numero: 'VTE-2', modifie_le: '2026-01-01T00:00:00.000Z' });
    expect((await lente).ventes_factures.map((f) => f.numero)).toEqual(['VTE-1']);
    expect(copieTable('ventes_factures')?.map((f) => f.numero)).toEqual(['VTE-1', 'VTE-2']);
  });
  it('an unreadable table keeps the copy already shown', async () => {
    await enregistrer(principal, { numero: 'VTE-1' }, null);
    await relireTable('ventes_factures');
    const avant = indexedDB;
    try {
      globalThis.indexedDB = {
        open: () => {
          throw new Error('disque');
        },
      } as unknown as IDBFactory;
      await fermerBase();
      expect(await relireTable('ventes_factures')).toBeNull();
      expect(copieTable('ventes_factures')?.map((f) => f.numero)).toEqual(['VTE-1']);
    } finally {
      globalThis.indexedDB = avant;
    }
  });
  it('reads a table in batches without losing or repeating a row', async () => {
    for (let i = 0; i < 7; i++) await enregistrer(principal, { id: `id-${i}`, numero: `VTE-${i}` }, null);
    for (const lot of [1, 3, 7, 100]) {
      const ids = (await lireTableParLots('ventes_factures', lot)).map((f) => f.id);
      expect(ids).toEqual(['id-0', 'id-1', 'id-2', 'id-3', 'id-4', 'id-5', 'id-6']);
    }
    await expect(lireTableParLots('inconnue')).rejects.toThrow('Table inconnue');
  });
  it.each([
    [[{ modifie_le: 'b', version_enregistrement: 1 }], [{ modifie_le: 'b', version_enregistrement: 2 }]],
    [[{ modifie_le: 'a' }], [{ modifie_le: 'b' }]],
    [[{ modifie_le: 'a' }], [{ modifie_le: 'a' }, { modifie_le: 'a' }]],
    // A record deleted and another created under a clock set back: same count, time and versions.
    [
      [{ id: 'a', op_uuid: 'op-a', modifie_le: 'z', version_enregistrement: 1 }],
      [{ id: 'c', op_uuid: 'op-c', modifie_le: 'z', version_enregistrement: 1 }],
    ],
  ])('signature tells %j from %j', (a, b) => {
    expect(signature(a)).not.toBe(signature(b));
  });
});
