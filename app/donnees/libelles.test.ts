import { describe, expect, it } from 'vitest';
import { MODULES, moduleParId } from './catalogue';
import {
  EXEMPLE_TELEPHONE,
  largeurEstimee,
  libelleResume,
  libellesFormulaire,
  presentationChamp,
  raccourcirLibelle,
  type ChampLibelle,
} from './libelles';

// field, module, label shown, placeholder ('' where the control shows none), hint
const TABLE: Array<[string, string, string, string, string]> = [
  ['numero', 'module1', 'N° vente', 'Saisir n° vente', 'Renseigner : n° vente'],
  ['date_vente', 'module1', 'Date', 'JJ/MM/AAAA', ''],
  ['date_mvt', 'module4', 'Date', 'JJ/MM/AAAA', ''],
  ['date_depense', 'module5', 'Date', 'JJ/MM/AAAA', ''],
  ['client_nom', 'module1', 'Client', 'Saisir client', 'Renseigner : client'],
  [
    'designation',
    'module1',
    'Article ou prestation',
    'Saisir article ou prestation',
    'Renseigner : article ou prestation',
  ],
  ['quantite', 'module1', 'Quantité', 'Ex. 1', 'Renseigner : quantité'],
  ['prix_unitaire', 'module1', 'Prix unitaire (FCFA)', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
  ['prix_unitaire', 'module3', 'Prix unitaire (FCFA)', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
  ['montant_total', 'module1', 'Montant total (FCFA)', '', 'Chiffres uniquement (espaces auto)'],
  ['montant_verse', 'module1', 'Montant encaissé (FCFA)', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
  ['reste_a_payer', 'module1', 'Reste à payer (FCFA)', '', 'Chiffres uniquement (espaces auto)'],
  ['mode_reglement', 'module1', 'Mode règlement', '', 'Choisir une option'],
  ['mode_paiement', 'module4', 'Mode règlement', '', 'Choisir une option'],
  ...['module1', 'module2', 'module3', 'module4', 'module5'].map(
    (m) => ['statut', m, 'Statut', '', 'Choisir une option'] as [string, string, string, string, string],
  ),
  ['observations', 'module1', 'Observations', 'Précisions ou notes (facultatif)', 'Notes facultatives'],
  ['observations', 'module4', 'Observations', 'Précisions ou notes (facultatif)', 'Notes facultatives'],
  ['code_client', 'module2', 'Code client', 'Saisir code client', 'Renseigner : code client'],
  [
    'nom_complet',
    'module2',
    'Nom ou raison sociale',
    'Saisir nom ou raison sociale',
    'Renseigner : nom ou raison sociale',
  ],
  ['telephone', 'module2', 'Tél. WhatsApp', `Ex. ${EXEMPLE_TELEPHONE}`, 'Renseigner : tél. whatsapp'],
  ['ville', 'module2', 'Ville / Quartier', 'Saisir ville / quartier', 'Renseigner : ville / quartier'],
  ['segment', 'module2', 'Catégorie client', '', 'Choisir une option'],
  ['notes_client', 'module2', 'Notes de suivi', 'Précisions ou notes (facultatif)', 'Notes facultatives'],
  ['reference_article', 'module3', 'Référence', 'Saisir référence', 'Renseigner : référence'],
  ['reference_mvt', 'module4', 'Référence', 'Saisir référence', 'Renseigner : référence'],
  ['reference_dep', 'module5', 'Référence', 'Saisir référence', 'Renseigner : référence'],
  [
    'designation',
    'module3',
    "Désignation de l'article",
    "Saisir désignation de l'article",
    "Renseigner : désignation de l'article",
  ],
  ['categorie', 'module3', 'Catégorie', '', 'Choisir une option'],
  ['quantite_stock', 'module3', 'Qté en stock', 'Ex. 1', 'Renseigner : qté en stock'],
  ['seuil_alerte', 'module3', "Seuil d'alerte", 'Ex. 1', "Renseigner : seuil d'alerte"],
  ['valeur_stock', 'module3', 'Valeur du stock (FCFA)', '', 'Chiffres uniquement (espaces auto)'],
  ['emplacement', 'module3', 'Emplacement / rayon', 'Saisir emplacement / rayon', 'Renseigner : emplacement / rayon'],
  ['type_mouvement', 'module4', 'Nature', '', 'Choisir une option'],
  ['motif', 'module4', 'Motif / libellé', 'Saisir motif / libellé', 'Renseigner : motif / libellé'],
  ['montant_mvt', 'module4', 'Montant (FCFA)', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
  ['montant_depense', 'module5', 'Montant (FCFA)', 'Ex. 25 000', 'Chiffres uniquement (espaces auto)'],
  ['categorie', 'module5', 'Catégorie de dépense', '', 'Choisir une option'],
  [
    'beneficiaire',
    'module5',
    'Fournisseur ou bénéficiaire',
    'Saisir fournisseur ou bénéficiaire',
    'Renseigner : fournisseur ou bénéficiaire',
  ],
  ['observations', 'module5', 'Justificatif et notes', 'Précisions ou notes (facultatif)', 'Notes facultatives'],
];

describe('labels of the five modules', () => {
  it('every field of the five forms is in the table', () => {
    const couverts = new Set(TABLE.map(([cle, m]) => `${m}:${cle}`));
    const tous = MODULES.flatMap((m) => m.champs.map((c) => `${m.id}:${c.cle}`));
    expect(tous.filter((k) => !couverts.has(k))).toEqual([]);
  });
  it.each(TABLE)('%s (%s)', (cle, moduleId, label, placeholder, hint) => {
    const m = moduleParId(moduleId);
    const champ = m.champs.find((c) => c.cle === cle) as ChampLibelle;
    const p = libellesFormulaire(m.champs, 'FCFA')[cle];
    expect(p.label).toBe(label);
    expect(p.placeholder).toBe(placeholder);
    if (champ.type !== 'date') expect(p.hint).toBe(hint);
    expect(p.labelComplet).toBe(champ.libelle);
    expect(p.tooltip).toBe(`${champ.libelle} — ${p.hint}`);
  });
  it('money labels follow the display currency', () => {
    const p = libellesFormulaire(moduleParId('module1').champs, 'CDF');
    expect(p.prix_unitaire.label).toBe('Prix unitaire (CDF)');
    expect(p.quantite.label).toBe('Quantité');
  });
});

describe('short labels of other fields', () => {
  const cas: Array<[ChampLibelle, string, string]> = [
    [{ cle: 'cout_total', libelle: 'Coût total des travaux', type: 'montant' }, 'FCFA', 'Coût total (FCFA)'],
    [{ cle: 'reference_facture', libelle: 'Référence de la facture', type: 'texte' }, 'FCFA', 'N° facture / bon'],
    [{ cle: 'kilometrage', libelle: 'Kilométrage relevé', type: 'entier' }, 'FCFA', 'Kilométrage (km)'],
    [{ cle: 'x1', libelle: 'Prix (CDF)', type: 'montant' }, 'CDF', 'Prix (CDF)'],
    [{ cle: 'x2', libelle: 'Prix (FCFA, hors taxes)', type: 'montant' }, 'CDF', 'Prix (CDF)'],
    [{ cle: 'x3', libelle: 'Date de paiement (si acompte)', type: 'date' }, 'FCFA', 'Date de paiement'],
    [{ cle: 'x4', libelle: 'Numéro du dossier', type: 'texte' }, 'FCFA', 'N° dossier'],
    [{ cle: 'x5', libelle: "Numéro d'ordre", type: 'texte' }, 'FCFA', 'N° ordre'],
    [{ cle: 'x6', libelle: 'Référence du contrat', type: 'texte' }, 'FCFA', 'Réf. contrat'],
    [{ cle: 'x7', libelle: 'Quantité totale livrée', type: 'entier' }, 'FCFA', 'Qté livrée'],
    [{ cle: 'x8', libelle: 'Nombre total de passagers', type: 'entier' }, 'FCFA', 'Nb passagers'],
    [{ cle: 'x9', libelle: "Date d'expiration du permis", type: 'date' }, 'FCFA', 'Fin permis'],
    [
      { cle: 'x10', libelle: 'Montant restant à payer ce mois', type: 'montant' },
      'FCFA',
      'Reste à payer ce mois (FCFA)',
    ],
    [{ cle: 'x11', libelle: 'Montant total facturé', type: 'montant' }, 'FCFA', 'Total facturé (FCFA)'],
    [{ cle: 'x12', libelle: 'Montant de', type: 'texte' }, 'FCFA', 'Montant'],
    [{ cle: 'x13', libelle: 'Véhicule actuellement concerné', type: 'texte' }, 'FCFA', 'Véhicule'],
    [{ cle: 'x14', libelle: 'Incident constaté et enregistré', type: 'texte' }, 'FCFA', 'Incident'],
    [{ cle: 'x15', libelle: 'Moyenne indicative/jour ouvré', type: 'montant' }, 'FCFA', 'Moyenne / jour ouvré (FCFA)'],
    [{ cle: 'x16', libelle: 'Date de mise en circulation', type: 'date' }, 'FCFA', 'Date circulation'],
    [{ cle: 'x17', libelle: 'Nom du client (obligatoire)', type: 'texte' }, 'FCFA', 'Nom du client'],
    [
      { cle: 'x18', libelle: 'Adresse de livraison, bâtiment et étage du client', type: 'texte' },
      'FCFA',
      'Adresse de livraison',
    ],
    [
      { cle: 'x19', libelle: 'Conditions générales de vente et garanties applicables', type: 'texte' },
      'FCFA',
      'Conditions générales de vente',
    ],
    [{ cle: 'x20', libelle: 'Mode de règlement utilisé', type: 'select' }, 'FCFA', 'Mode règlement'],
    [{ cle: 'x21', libelle: 'Telephone whatsapp du gérant', type: 'texte' }, 'FCFA', 'Tél. WhatsApp'],
    [{ cle: 'x22', libelle: 'Numero de serie', type: 'texte' }, 'FCFA', 'N° serie'],
    [{ cle: '', libelle: '', type: 'texte' }, 'FCFA', ''],
  ];
  it.each(cas)('%j en %s → %s', (champ, devise, attendu) => {
    expect(presentationChamp(champ, devise).label).toBe(attendu);
  });
  it('a bracketed detail becomes the hint', () => {
    expect(presentationChamp({ cle: 'd', libelle: 'Date de paiement (si acompte)', type: 'date' }).hint).toBe(
      'Si acompte',
    );
    expect(presentationChamp({ cle: 'p', libelle: 'Prix (FCFA)', type: 'montant' }).hint).toBe(
      'Chiffres uniquement (espaces auto)',
    );
  });
  it.each([
    [{ cle: 'k', libelle: 'Kilométrage', type: 'entier' }, 'Ex. 148 200'],
    [{ cle: 'k', libelle: 'Poids', type: 'decimal' }, 'Ex. 10,5'],
    [{ cle: 'total_general', libelle: 'Total', type: 'calcule' }, ''],
  ] as Array<[ChampLibelle, string]>)('placeholder of %j', (champ, attendu) => {
    expect(presentationChamp(champ).placeholder).toBe(attendu);
  });
  it('the required mark widens the label and can cost the half column', () => {
    const libre = presentationChamp({ cle: 'prix_unitaire', libelle: 'Prix unitaire', type: 'montant' });
    const requis = presentationChamp({
      cle: 'prix_unitaire',
      libelle: 'Prix unitaire',
      type: 'montant',
      obligatoire: true,
    });
    expect(libre.largeurEmEstimee).toBe(9.4);
    expect(requis.largeurEmEstimee).toBe(9.4 + 0.31 + 0.54);
    expect(libre.compatibleDemiColonne).toBe(true);
    expect(requis.compatibleDemiColonne).toBe(false);
  });
  it('duplicate labels fall back to the descriptor label', () => {
    const p = libellesFormulaire([
      { cle: 'a', libelle: 'Numéro de lot', type: 'texte' },
      { cle: 'b', libelle: 'N° lot', type: 'texte' },
    ]);
    expect(p.a.label).toBe('Numéro de lot');
    expect(p.b.label).toBe('N° lot');
  });
  it.each([
    [{ cle: 'kilometrage', libelle: 'Kilométrage (km)', type: 'entier' }, 'Kilométrage'],
    [{ cle: 'telephone', libelle: 'Téléphone WhatsApp', type: 'texte' }, 'Téléphone WhatsApp'],
    [{ cle: 'p', libelle: 'Prix (FCFA) de', type: 'montant' }, 'Prix'],
    [{ cle: 'p', libelle: '(FCFA)', type: 'montant' }, '(FCFA)'],
  ] as Array<[ChampLibelle, string]>)('libelleResume(%j) = %s', (champ, attendu) => {
    expect(libelleResume(champ)).toBe(attendu);
  });
});

describe('raccourcirLibelle and largeurEstimee', () => {
  it.each([
    ['Montant de', 'Montant'],
    ['Ville / ', 'Ville'],
    ['Nom et', 'Nom'],
    ["Frais d'", 'Frais'],
    ['Total …', 'Total'],
    ['Notes - : ', 'Notes'],
    ['Prix  unitaire', 'Prix unitaire'],
    ['Lieu de', 'Lieu'],
    ['Article ou prestation', 'Article ou prestation'],
  ])('%j → %j', (texte, attendu) => {
    expect(raccourcirLibelle(texte)).toBe(attendu);
  });
  it.each([
    ['', 0],
    ['M', 0.9],
    ['Éa', 1.2],
    ['mi', 1.07],
    ['ft', 0.82],
    ['N° vente', 4.08],
  ])('%j → %f', (texte, attendu) => {
    expect(largeurEstimee(texte)).toBe(attendu);
  });
});
