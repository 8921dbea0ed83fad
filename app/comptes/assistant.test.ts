// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { lireTout } from '../donnees/base';
import { lireJournal } from '../donnees/journal';
import { lireIdentite } from '../donnees/identite';
import {
  CLE_BROUILLON,
  VALEURS_INITIALES,
  AssistantDejaFait,
  construireIdentite,
  creerProprietaire,
  ecrireBrouillon,
  lireBrouillon,
  validerAssistant,
} from './assistant';
import type { Compte } from './compte';
import { hacherSecret } from './identifiants';

beforeEach(() => localStorage.clear());

describe('validation', () => {
  it.each([
    ['  ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['patron', '12345', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['patron', '12345a', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['patron', '123456', null],
  ])('%j / %j', (id, pin, attendu) => {
    expect(validerAssistant(id, pin)).toBe(attendu);
  });
});

describe('identité construite', () => {
  it("prend les valeurs par défaut de l'étape 2", () => {
    const id = construireIdentite({ ...VALEURS_INITIALES });
    expect(id).toMatchObject({
      nomOrganisme: 'Mon Entreprise',
      villeSignature: 'Brazzaville',
      signataireFonction: 'Le Directeur',
      paysCode: 'CG',
      devise: 'FCFA',
      mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
      niveaux: [],
      afficherLogo: false,
    });
  });
  it('RDC : devise CDF ; fonction vidée → « Le Responsable » ; code inconnu → Congo', () => {
    const rdc = construireIdentite({
      ...VALEURS_INITIALES,
      paysCode: 'CD',
      signataireFonction: '  ',
      villeSignature: ' Kinshasa ',
    });
    expect([rdc.devise, rdc.mentionsDroite, rdc.signataireFonction, rdc.villeSignature]).toEqual([
      'CDF',
      'République démocratique du Congo\nDevise : CDF (CDF)',
      'Le Responsable',
      'Kinshasa',
    ]);
    expect(construireIdentite({ ...VALEURS_INITIALES, paysCode: 'ZZ' }).paysCode).toBe('CG');
  });
});

describe('brouillon', () => {
  it("garde l'étape et les textes, jamais le PIN", () => {
    const v = { ...VALEURS_INITIALES, etape: 2 as const, nomOrganisme: 'Boutique Okemba', identifiant: 'Patron' };
    ecrireBrouillon({ ...v, pin: '123456' } as typeof v);
    expect(localStorage.getItem(CLE_BROUILLON)).not.toContain('123456');
    expect(lireBrouillon()).toEqual(v);
  });
  it('ignore un brouillon illisible et les membres de mauvais type', () => {
    localStorage.setItem(CLE_BROUILLON, '{pas du json');
    expect(lireBrouillon()).toEqual(VALEURS_INITIALES);
    localStorage.setItem(CLE_BROUILLON, JSON.stringify({ etape: '2', identifiant: 7, villeSignature: 'Pointe-Noire' }));
    expect(lireBrouillon()).toEqual({ ...VALEURS_INITIALES, villeSignature: 'Pointe-Noire' });
  });
});

describe('création du propriétaire', () => {
  it("écrit le compte, l'identité et l'entrée INITIALISATION, puis refuse une seconde fois", async () => {
    const v = { ...VALEURS_INITIALES, identifiant: '  Patron  ' };
    const { compte, identite } = await creerProprietaire(v, '123456');
    const comptes = await lireTout<Compte>('comptes');
    expect(comptes).toEqual([compte]);
    expect(compte).toMatchObject({
      identifiant: 'Patron',
      nom_affiche: 'Patron',
      nom_complet: 'Patron',
      role: 'proprietaire',
      actif: true,
    });
    expect(compte.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(compte.pin_hash_hex).toBe(await hacherSecret('123456', compte.sel_hex));
    expect(compte).not.toHaveProperty('mot_de_passe_hash_hex');
    expect(await lireIdentite()).toEqual(identite);
    const journal = await lireJournal();
    expect(journal.map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['Patron', 'INITIALISATION', 'appareil_maitre', 'Mon Entreprise'],
    ]);

    await expect(creerProprietaire(v, '654321')).rejects.toBeInstanceOf(AssistantDejaFait);
    expect(await lireTout('comptes')).toHaveLength(1);
    expect(await lireJournal()).toHaveLength(1);
  });
});
