import { describe, expect, it } from 'vitest';
import { MODULES, moduleParId } from '../donnees/catalogue';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import type { Module } from '../donnees/types';
import { aideModule, champsASaisir, guideUtilisation, texteBrut } from './aide';

describe('help of a module', () => {
  it.each([
    ['module3', ['Référence', "Désignation de l'article", 'Catégorie', 'Quantité en stock']],
    ['module2', ['Code client', 'Nom ou raison sociale', 'Téléphone WhatsApp', 'Ville / Quartier']],
  ])('%s lists its first four fields when none is required', (id, champs) => {
    expect(champsASaisir(moduleParId(id))).toEqual(champs);
  });

  it('lists the required fields only when there are some', () => {
    const m = moduleParId('module1');
    const avecRequis: Module = {
      ...m,
      champs: m.champs.map((c) => (c.cle === 'client_nom' || c.cle === 'quantite' ? { ...c, obligatoire: true } : c)),
    };
    expect(texteBrut(aideModule(avecRequis).etapes[1])).toBe('Renseignez les champs obligatoires : Client, Quantité.');
  });

  it('names the object and the document of the module', () => {
    const a = aideModule(moduleParId('module4'));
    expect([a.titre, texteBrut(a.resume), a.bouton]).toEqual([
      'Module : Caisse et encaissements',
      'Objet géré : Caisse et encaissements · Document associé : Reçu de caisse A4.',
      'Ouvrir Caisse et encaissements',
    ]);
    expect(texteBrut(aideModule({ ...moduleParId('module4'), documents: [] }).resume)).toMatch(
      /Document associé : Document A4\.$/,
    );
  });
});

describe('user guide', () => {
  const guide = guideUtilisation(MODULES, STRUCTURE_DEFAUT, 'portrait', new Date(2026, 11, 2));

  it('has the three general sections, framed, then one unframed section per module', () => {
    expect(guide.sections?.map((s) => [s.titre, s.encadre ?? null])).toEqual([
      ['Travail 100 % hors ligne et données sur votre appareil', 'simple'],
      ['Mises à jour ponctuelles et journal des nouveautés', 'simple'],
      ['Sauvegardes chiffrées et verrouillage par code PIN', 'simple'],
      ['Module : Ventes et facturation (Ventes et facturation)', null],
      ['Module : Clients et répertoire (Clients et répertoire)', null],
      ['Module : Stocks et articles (Stocks et articles)', null],
      ['Module : Caisse et encaissements (Caisse et encaissements)', null],
      ['Module : Dépenses et rapports (Dépenses et rapports)', null],
    ]);
  });

  it('gives each module its document and first six fields', () => {
    expect(guide.sections?.[5].paragraphes).toEqual([
      "Document officiel associé : État d'inventaire A4.",
      "Champs principaux : Référence, Désignation de l'article, Catégorie, Quantité en stock, Seuil d'alerte, Prix unitaire.",
    ]);
    expect(guide.sections?.[5].points).toHaveLength(3);
  });

  it('is a document of sections only, nothing to sign, in the orientation asked', () => {
    expect(guide).toMatchObject({
      titre: "Guide d'utilisation hors ligne — VESTRA Orvalis",
      sousTitre: 'Manuel pratique pas-à-pas · Version 2.2.0',
      reference: 'AIDE-ORV',
      dateDocument: '02/12/2026',
      entetes: [],
      signable: false,
      orientation: 'portrait',
    });
    expect(guideUtilisation(MODULES, STRUCTURE_DEFAUT, 'landscape').orientation).toBe('landscape');
  });
});
