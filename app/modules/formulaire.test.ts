import { beforeEach, describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import type { Module } from '../donnees/types';
import {
  avecOptions,
  cleBrouillon,
  controlerValeurs,
  ecrireBrouillon,
  effacerBrouillon,
  ficheAEnregistrer,
  lignesFiche,
  lireBrouillon,
  lireReponseEnregistrement,
  messageEncaissement,
  mouvementEncaissement,
  requeteEnregistrement,
  resumeWhatsApp,
  titreFiche,
  valeursEdition,
  valeursNouvelles,
} from './formulaire';

const ventes = moduleParId('module1');
const QUAND = new Date(2026, 10, 20, 9, 0, 0, 7391);

// A tiny in-memory localStorage for the draft functions.
class Memoire {
  private m = new Map<string, string>();
  getItem(k: string) {
    return this.m.has(k) ? (this.m.get(k) as string) : null;
  }
  setItem(k: string, v: string) {
    this.m.set(k, String(v));
  }
  removeItem(k: string) {
    this.m.delete(k);
  }
  clear() {
    this.m.clear();
  }
}

describe('new form values and drafts', () => {
  beforeEach(() => {
    (globalThis as { localStorage?: unknown }).localStorage = new Memoire();
  });
  it('defaults: automatic number and date, first option, empty otherwise', () => {
    const v = valeursNouvelles(avecOptions(ventes), null, QUAND);
    expect(v.numero).toMatch(/^VTE-2026-\d{4}$/);
    expect(v.numero).toBe(`VTE-2026-${String(QUAND.getTime()).slice(-4)}`);
    expect(v.date_vente).toBe('20/11/2026');
    expect(v.mode_reglement).toBe('Espèces');
    expect(v.statut).toBe('Actif');
    expect(v.quantite).toBe('');
    expect(v.client_nom).toBe('');
  });
  it('without option lists a choice field starts empty', () => {
    expect(valeursNouvelles(ventes, null, QUAND).statut).toBe('');
  });
  it('a draft keeps its typed values, including its number; empty draft values take defaults', () => {
    ecrireBrouillon('module1', false, {
      numero: 'VTE-2026-0001',
      client_nom: 'Mabiala',
      quantite: 3,
      prix_unitaire: '',
    });
    const v = valeursNouvelles(ventes, lireBrouillon('module1', false), QUAND);
    expect(v).toMatchObject({
      numero: 'VTE-2026-0001',
      client_nom: 'Mabiala',
      quantite: 3,
      prix_unitaire: '',
      date_vente: '20/11/2026',
    });
    expect(lireBrouillon('module1', true)).toBeNull();
    effacerBrouillon('module1', false);
    expect(lireBrouillon('module1', false)).toBeNull();
  });
  it.each([
    ['module1', false, 'vestra-draft-module1-op'],
    ['module3', true, 'vestra-draft-module3-form'],
  ])('draft key of %s (training %s)', (id, formation, cle) => {
    expect(cleBrouillon(id, formation)).toBe(cle);
  });
  it('an unreadable draft counts as empty', () => {
    localStorage.setItem('vestra-draft-module1-op', '{pas du json');
    expect(valeursNouvelles(ventes, lireBrouillon('module1', false), QUAND).client_nom).toBe('');
    expect(valeursNouvelles(ventes, [1, 2], QUAND).client_nom).toBe('');
  });
});

describe('checks before saving', () => {
  const requis: Module = {
    ...ventes,
    champs: ventes.champs.map((c) => (c.cle === 'client_nom' ? { ...c, obligatoire: true } : c)),
  };
  it.each([
    [{ quantite: -3 }, { quantite: 'Le champ « Quantité » ne peut pas être négatif.' }],
    [{ montant_verse: -1 }, { montant_verse: 'Le champ « Montant encaissé » ne peut pas être négatif.' }],
    [{ date_vente: '31/04/2026' }, { date_vente: "La date 31/04/2026 n'existe pas dans le calendrier." }],
    [{ date_vente: '1/2/2026' }, { date_vente: 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).' }],
    [{ date_vente: '' }, {}],
    [{ quantite: 0, prix_unitaire: 0 }, {}],
  ])('%j', (valeurs, attendu) => {
    expect(controlerValeurs(ventes, { date_vente: '20/11/2026', ...valeurs })).toEqual(attendu);
  });
  it('a required field left blank names the descriptor label', () => {
    expect(controlerValeurs(requis, { client_nom: '   ', quantite: -1 })).toEqual({
      client_nom: 'Le champ « Client » est obligatoire.',
      quantite: 'Le champ « Quantité » ne peut pas être négatif.',
    });
  });
  it('a negative decimal is not blocked', () => {
    const m: Module = { ...ventes, champs: [{ cle: 'ecart', libelle: 'Écart', type: 'decimal' as 'entier' }] };
    expect(controlerValeurs(m, { ecart: -2.5 })).toEqual({});
  });
  it('the saved record is the computed view, never a sample', () => {
    const f = ficheAEnregistrer(
      ventes,
      { id: 'x', quantite: 3, prix_unitaire: 1000, montant_verse: 5000, est_exemple: true },
      'ex-module1-1',
    );
    expect(f).toMatchObject({ id: 'ex-module1-1', montant_total: 3000, reste_a_payer: 0, est_exemple: false });
    expect(ficheAEnregistrer(ventes, { id: 'x' }, null).id).toBeUndefined();
  });
  it('editing takes every field and the id', () => {
    const v = valeursEdition(ventes, { id: 'abc', numero: 'VTE-1', quantite: 2, version_enregistrement: 4 });
    expect(v).toMatchObject({ id: 'abc', numero: 'VTE-1', quantite: 2, client_nom: '' });
    expect(v.version_enregistrement).toBeUndefined();
  });
});

describe('secondary device write channel', () => {
  it('builds the save request', () => {
    const neuf = requeteEnregistrement('ventes_factures', { numero: 'V' }, null);
    expect(neuf).toMatchObject({
      type: 'upsert',
      table: 'ventes_factures',
      record: { numero: 'V', version_enregistrement: 1, est_formation: false },
    });
    expect(neuf.base_version).toBeUndefined();
    expect(neuf.record?.id).toMatch(/^[0-9a-f-]{36}$/);
    const edition = requeteEnregistrement('ventes_factures', { id: 'abc' }, 3);
    expect(edition).toMatchObject({ base_version: 3, record: { id: 'abc', version_enregistrement: 4 } });
  });
  it.each([
    [
      { conflit: true },
      { ok: false, conflit: true, message: 'Conflit détecté : choisissez la version dans la fenêtre de résolution.' },
    ],
    [
      { horsLigne: true },
      { ok: true, message: 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.' },
    ],
    [
      { ok: true, message: 'Reçu' },
      { ok: true, message: 'Reçu' },
    ],
    [{ ok: false }, { ok: false, message: "Enregistrement refusé par l'appareil maître." }],
    [null, { ok: false, message: "Enregistrement refusé par l'appareil maître." }],
    [
      { ok: false, message: 'Rôle refusé' },
      { ok: false, message: 'Rôle refusé' },
    ],
  ])('answer %j', (reponse, attendu) => {
    expect(lireReponseEnregistrement(reponse, { id: 'x' })).toMatchObject(attendu);
  });
});

describe('record sheet', () => {
  const vente = {
    id: 'abcdef123456',
    numero: 'VTE-2026-0042',
    date_vente: '20/11/2026',
    client_nom: 'Mabiala / Établissements Mabiala Commerce',
    designation: 'Lot A',
    quantite: 3,
    prix_unitaire: 1000,
    montant_total: 3000,
    montant_verse: '',
    reste_a_payer: 3000,
    mode_reglement: '',
    statut: 'Actif',
    observations: '',
  };
  it('pairs short fields, long ones take a line', () => {
    expect(lignesFiche(ventes, vente)).toEqual([
      ['numero', 'date_vente'],
      ['client_nom'],
      ['designation', 'quantite'],
      ['prix_unitaire', 'montant_total'],
      ['montant_verse', 'reste_a_payer'],
      ['mode_reglement', 'statut'],
      ['observations'],
    ]);
  });
  it('a short field before a long one, or alone at the end, takes a full line', () => {
    const m: Module = { ...ventes, champs: ventes.champs.slice(0, 3) };
    expect(lignesFiche(m, vente)).toEqual([['numero', 'date_vente'], ['client_nom']]);
    const m2: Module = { ...ventes, champs: [ventes.champs[0], ventes.champs[2], ventes.champs[1]] };
    expect(lignesFiche(m2, vente)).toEqual([['numero'], ['client_nom'], ['date_vente']]);
  });
  it('heading value falls back to the start of the id', () => {
    expect(titreFiche(ventes, vente)).toBe('VTE-2026-0042');
    expect(titreFiche(ventes, { ...vente, numero: '' })).toBe('abcdef12');
  });
  it('WhatsApp summary: money fields always, others when filled', () => {
    expect(resumeWhatsApp(ventes, vente, 'Mon Entreprise', 'FCFA')).toBe(
      [
        '*Mon Entreprise — Ventes et facturation*',
        '- Numéro de vente : VTE-2026-0042',
        '- Date : 20/11/2026',
        '- Client : Mabiala / Établissements Mabiala Commerce',
        '- Article ou prestation : Lot A',
        '- Quantité : 3',
        '- Prix unitaire : 1 000 FCFA',
        '- Montant total : 3 000 FCFA',
        '- Montant encaissé : 0 FCFA',
        '- Reste à payer : 3 000 FCFA',
        '- Statut : Actif',
      ].join('\n'),
    );
  });
});

describe('cash-in of a sale', () => {
  it.each([
    [{ numero: 'VTE-1', montant_verse: 45000, montant_total: 90000 }, 45000],
    [{ numero: 'VTE-1', montant_verse: 0, montant_total: 90000 }, 90000],
    [{ numero: 'VTE-1', montant_verse: '', montant_total: '90000' }, 90000],
  ])('%j cashes %i', (vente, montant) => {
    const r = mouvementEncaissement(vente, QUAND);
    expect(r.ok && r.montant).toBe(montant);
  });
  it.each([
    [{ montant_verse: 0, montant_total: 0 }],
    [{ montant_verse: '', montant_total: '' }],
    [{ montant_verse: -5, montant_total: 100 }],
    [{ montant_verse: 'abc', montant_total: 100 }],
  ])('%j has nothing to cash', (vente) => {
    expect(mouvementEncaissement(vente, QUAND)).toEqual({
      ok: false,
      message: 'Aucun montant à encaisser pour cette vente.',
    });
  });
  it('builds the movement', () => {
    const r = mouvementEncaissement({ id: '0123456789', numero: '', montant_total: 5000, client_nom: '' }, QUAND);
    expect(r.ok && r.mouvement).toEqual({
      reference_mvt: 'CAI-01234567',
      date_mvt: '20/11/2026',
      type_mouvement: 'Entrée',
      mode_paiement: 'Espèces',
      motif: 'Encaissement 01234567 — Client',
      montant_mvt: 5000,
      statut: 'Validé',
      observations: 'Généré depuis la vente 01234567.',
      est_exemple: false,
    });
    const r2 = mouvementEncaissement(
      { numero: 'VTE-9', montant_total: 1, mode_reglement: 'Mobile Money', client_nom: 'Okemba' },
      QUAND,
    );
    expect(r2.ok && [r2.mouvement.reference_mvt, r2.mouvement.mode_paiement, r2.mouvement.motif]).toEqual([
      'CAI-VTE-9',
      'Mobile Money',
      'Encaissement VTE-9 — Okemba',
    ]);
    expect(messageEncaissement(90000)).toBe('Encaissement de 90 000 FCFA enregistré dans Caisse et encaissements.');
  });
});
