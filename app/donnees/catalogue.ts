// The five business modules. Screens, store schema, documents and exports are all
// driven from these descriptors; nothing about a module is written anywhere else.
import { dateDuJour } from '../commun/temps';
import type { Champ, Indicateur, Module, Valeurs } from './types';

/** Operand of a formula: anything that does not read as a finite number counts as 0. */
export function nombreFormule(v: unknown): number {
  let n: number;
  if (typeof v === 'number') n = v;
  else if (typeof v === 'string' && v.trim() !== '') n = Number(v);
  else n = NaN;
  return Number.isFinite(n) ? n : 0;
}

/** Operand of an indicator: absent or empty is 0, anything else is converted (may give NaN). */
export function nombreIndicateur(v: unknown): number {
  if (v === undefined || v === null || v === '') return 0;
  // Only texts, numbers and flags convert: anything else would throw or mean nothing.
  return typeof v === 'number' || typeof v === 'string' || typeof v === 'boolean' ? Number(v) : NaN;
}

export const estAnnulee = (f: Valeurs) => f.statut === 'Annulée';
export const estActif = (f: Valeurs) => f.statut === 'Actif';
export const estStockBas = (f: Valeurs) => f.statut === 'Stock bas';

/** A cash movement is an entry when its nature contains "entr" in any case. */
export function estEntree(f: Valeurs): boolean {
  const type = f.type_mouvement;
  return typeof type === 'string' && type.toLowerCase().includes('entr');
}

/** Reference proposal: prefix, local year, last four digits of the millisecond clock. */
export function numeroAuto(prefixe: string, maintenant: Date = new Date()): string {
  const ms = String(maintenant.getTime());
  return `${prefixe}-${String(maintenant.getFullYear()).padStart(4, '0')}-${ms.slice(-4).padStart(4, '0')}`;
}

const reference = (cle: string, libelle: string, prefixe: string): Champ => ({
  cle,
  libelle,
  type: 'texte',
  auto: (m?: Date) => numeroAuto(prefixe, m),
});
const dateAuto = (cle: string, libelle: string): Champ => ({
  cle,
  libelle,
  type: 'date',
  auto: (m?: Date) => dateDuJour(m),
});
const champ = (cle: string, libelle: string, type: Champ['type']): Champ => ({ cle, libelle, type });

const somme = (cle: string, filtre: (f: Valeurs) => boolean) => (fiches: Valeurs[]) =>
  fiches.reduce((total, f) => (filtre(f) ? total + nombreIndicateur(f[cle]) : total), 0);
const compte = (filtre: (f: Valeurs) => boolean) => (fiches: Valeurs[]) =>
  fiches.reduce((n, f) => (filtre(f) ? n + 1 : n), 0);
const nonAnnulee = (f: Valeurs) => !estAnnulee(f);
const tout = () => true;
const actifs = (libelle: string): Indicateur => ({ libelle, formule: compte(estActif) });
const total = (libelle: string): Indicateur => ({ libelle, formule: compte(tout) });

const montantVente = (v: Valeurs) => Math.max(0, nombreFormule(v.quantite) * nombreFormule(v.prix_unitaire));

// Fictitious sample clients, each "surname / business name".
export const CLIENTS_EXEMPLE = [
  'Mabiala / Établissements Mabiala Commerce',
  'Okemba / Boutique Okemba & Fils',
  'Ngoma / Dépôt Ngoma Services',
] as const;
const OBS_EXEMPLE = "Fiche de démonstration VESTRA prête à l'emploi.";

const ventes: Module = {
  id: 'module1',
  nom: 'Ventes et facturation',
  nomCourt: 'Ventes',
  icone: 'document',
  table: 'ventes_factures',
  objetCentral: 'Ventes et facturation',
  champs: [
    reference('numero', 'Numéro de vente', 'VTE'),
    dateAuto('date_vente', 'Date'),
    champ('client_nom', 'Client', 'texte'),
    champ('designation', 'Article ou prestation', 'texte'),
    champ('quantite', 'Quantité', 'entier'),
    champ('prix_unitaire', 'Prix unitaire', 'montant'),
    { cle: 'montant_total', libelle: 'Montant total', type: 'calcule', calcule: montantVente },
    champ('montant_verse', 'Montant encaissé', 'montant'),
    {
      cle: 'reste_a_payer',
      libelle: 'Reste à payer',
      type: 'calcule',
      calcule: (v) => Math.max(0, montantVente(v) - nombreFormule(v.montant_verse)),
    },
    champ('mode_reglement', 'Mode de règlement', 'select'),
    champ('statut', 'Statut', 'statut'),
    champ('observations', 'Observations', 'textarea'),
  ],
  colonnes: ['numero', 'date_vente', 'client_nom', 'montant_total', 'reste_a_payer', 'statut'],
  triDefaut: { colonne: 'numero', sens: 'desc' },
  indicateurs: [
    { libelle: 'Total montant total', estMontant: true, formule: somme('montant_total', nonAnnulee) },
    { libelle: 'Reste à recouvrer', estMontant: true, formule: somme('reste_a_payer', nonAnnulee) },
    actifs('Ventes (Actif)'),
    total('Total ventes'),
  ],
  documents: [{ nom: 'Facture de vente A4' }],
  exemples: [
    ['VTE-2026-011', 0, 'Lot standard A', 18, 12500, 45000],
    ['VTE-2026-021', 1, 'Kit professionnel B', 4, 18500, 20000],
    ['VTE-2026-031', 2, 'Pack premium C', 12, 24000, 65000],
  ].map(([numero, c, designation, quantite, prix_unitaire, montant_verse]) => ({
    numero,
    client_nom: CLIENTS_EXEMPLE[c as number],
    designation,
    quantite,
    prix_unitaire,
    montant_verse,
    mode_reglement: 'Actif',
    statut: 'Actif',
    observations: OBS_EXEMPLE,
  })),
};

const clients: Module = {
  id: 'module2',
  nom: 'Clients et répertoire',
  nomCourt: 'Clients',
  icone: 'document',
  table: 'clients_repertoire',
  objetCentral: 'Clients et répertoire',
  champs: [
    reference('code_client', 'Code client', 'CLI'),
    champ('nom_complet', 'Nom ou raison sociale', 'texte'),
    champ('telephone', 'Téléphone WhatsApp', 'texte'),
    champ('ville', 'Ville / Quartier', 'texte'),
    champ('segment', 'Catégorie client', 'select'),
    champ('statut', 'Statut', 'statut'),
    champ('notes_client', 'Notes de suivi', 'textarea'),
  ],
  colonnes: ['code_client', 'nom_complet', 'telephone', 'ville', 'segment', 'statut'],
  triDefaut: { colonne: 'code_client', sens: 'desc' },
  indicateurs: [actifs('Clients (Actif)'), total('Total clients')],
  documents: [{ nom: 'Fiche client A4' }],
  exemples: [
    ['+242 06 512 34 78', 'Brazzaville — Poto-Poto'],
    ['+242 05 847 21 09', 'Brazzaville — Bacongo'],
    ['+242 04 693 58 14', 'Pointe-Noire — Centre'],
  ].map(([telephone, ville], i) => ({
    code_client: CLIENTS_EXEMPLE[i],
    nom_complet: CLIENTS_EXEMPLE[i],
    telephone,
    ville,
    segment: 'Actif',
    statut: 'Actif',
    notes_client: CLIENTS_EXEMPLE[i],
  })),
};

const stocks: Module = {
  id: 'module3',
  nom: 'Stocks et articles',
  nomCourt: 'Stocks',
  icone: 'document',
  table: 'articles_stock',
  objetCentral: 'Stocks et articles',
  champs: [
    reference('reference_article', 'Référence', 'ART'),
    champ('designation', "Désignation de l'article", 'texte'),
    champ('categorie', 'Catégorie', 'select'),
    champ('quantite_stock', 'Quantité en stock', 'entier'),
    champ('seuil_alerte', "Seuil d'alerte", 'entier'),
    champ('prix_unitaire', 'Prix unitaire', 'montant'),
    {
      cle: 'valeur_stock',
      libelle: 'Valeur du stock',
      type: 'calcule',
      calcule: (v) => Math.max(0, nombreFormule(v.quantite_stock) * nombreFormule(v.prix_unitaire)),
    },
    champ('statut', 'Statut', 'statut'),
    champ('emplacement', 'Emplacement / rayon', 'texte'),
  ],
  colonnes: ['reference_article', 'designation', 'quantite_stock', 'prix_unitaire', 'valeur_stock', 'statut'],
  triDefaut: { colonne: 'reference_article', sens: 'desc' },
  indicateurs: [
    { libelle: 'Valeur totale du stock', estMontant: true, formule: somme('valeur_stock', nonAnnulee) },
    {
      libelle: 'Articles en alerte stock',
      formule: compte((f) => estStockBas(f) || nombreIndicateur(f.quantite_stock) <= nombreIndicateur(f.seuil_alerte)),
    },
    actifs('Stocks (Actif)'),
    total('Total stocks'),
  ],
  documents: [{ nom: "État d'inventaire A4" }],
  exemples: [
    ['ART-2026-011', 'Lot standard A', 18, 6, 12500, 'Rayon A1'],
    ['ART-2026-021', 'Kit professionnel B', 4, 6, 18500, 'Armoire B2'],
    ['ART-2026-031', 'Pack premium C', 12, 6, 24000, 'Dépôt principal'],
  ].map(([reference_article, designation, quantite_stock, seuil_alerte, prix_unitaire, emplacement]) => ({
    reference_article,
    designation,
    categorie: 'Actif',
    quantite_stock,
    seuil_alerte,
    prix_unitaire,
    statut: 'Actif',
    emplacement,
  })),
};

const caisse: Module = {
  id: 'module4',
  nom: 'Caisse et encaissements',
  nomCourt: 'Caisse',
  icone: 'document',
  table: 'mouvements_caisse',
  objetCentral: 'Caisse et encaissements',
  champs: [
    reference('reference_mvt', 'Référence', 'CAI'),
    dateAuto('date_mvt', 'Date'),
    champ('type_mouvement', 'Nature', 'select'),
    champ('mode_paiement', 'Mode de règlement', 'select'),
    champ('motif', 'Motif / libellé', 'texte'),
    champ('montant_mvt', 'Montant', 'montant'),
    champ('statut', 'Statut', 'statut'),
    champ('observations', 'Observations', 'textarea'),
  ],
  colonnes: ['reference_mvt', 'date_mvt', 'type_mouvement', 'mode_paiement', 'montant_mvt', 'statut'],
  triDefaut: { colonne: 'reference_mvt', sens: 'desc' },
  indicateurs: [
    { libelle: 'Total entrées', estMontant: true, formule: somme('montant_mvt', (f) => nonAnnulee(f) && estEntree(f)) },
    {
      libelle: 'Total sorties',
      estMontant: true,
      formule: somme('montant_mvt', (f) => nonAnnulee(f) && !estEntree(f)),
    },
    {
      libelle: 'Solde net',
      estMontant: true,
      formule: (fiches) =>
        fiches.reduce((solde, f) => {
          if (!nonAnnulee(f)) return solde;
          const m = nombreIndicateur(f.montant_mvt);
          return estEntree(f) ? solde + m : solde - m;
        }, 0),
    },
    actifs('Caisse (Actif)'),
  ],
  documents: [{ nom: 'Reçu de caisse A4' }],
  exemples: [
    ['CAI-2026-011', 'Consultation générale', 45000],
    ['CAI-2026-021', 'Suivi tension & diabète', 30000],
    ['CAI-2026-031', 'Bilan complet & soins', 65000],
  ].map(([reference_mvt, motif, montant_mvt]) => ({
    reference_mvt,
    type_mouvement: 'Actif',
    mode_paiement: 'Actif',
    motif,
    montant_mvt,
    statut: 'Actif',
    observations: OBS_EXEMPLE,
  })),
};

const depenses: Module = {
  id: 'module5',
  nom: 'Dépenses et rapports',
  nomCourt: 'Dépenses',
  icone: 'document',
  table: 'depenses_rapports',
  objetCentral: 'Dépenses et rapports',
  champs: [
    reference('reference_dep', 'Référence', 'DEP'),
    dateAuto('date_depense', 'Date'),
    champ('categorie', 'Catégorie de dépense', 'select'),
    champ('beneficiaire', 'Fournisseur ou bénéficiaire', 'texte'),
    champ('montant_depense', 'Montant', 'montant'),
    champ('statut', 'Statut', 'statut'),
    champ('observations', 'Justificatif et notes', 'textarea'),
  ],
  colonnes: ['reference_dep', 'date_depense', 'categorie', 'beneficiaire', 'montant_depense', 'statut'],
  triDefaut: { colonne: 'reference_dep', sens: 'desc' },
  indicateurs: [
    { libelle: 'Total montant', estMontant: true, formule: somme('montant_depense', nonAnnulee) },
    actifs('Dépenses (Actif)'),
    total('Total dépenses'),
  ],
  documents: [{ nom: 'État des dépenses A4' }],
  exemples: [
    ['DEP-2026-011', 0, 18500],
    ['DEP-2026-021', 1, 42000],
    ['DEP-2026-031', 2, 12000],
  ].map(([reference_dep, c, montant_depense]) => ({
    reference_dep,
    categorie: 'Actif',
    beneficiaire: CLIENTS_EXEMPLE[c as number],
    montant_depense,
    statut: 'Actif',
    observations: OBS_EXEMPLE,
  })),
};

export const MODULES: readonly Module[] = [ventes, clients, stocks, caisse, depenses];

export const TABLES_MODULES: readonly string[] = MODULES.map((m) => m.table);

/** Module by id; an unknown id falls back to the first module. */
export function moduleParId(id: string | null | undefined): Module {
  return MODULES.find((m) => m.id === id) ?? MODULES[0];
}

/** Module by table name, or undefined for a table that is not a module table. */
export function moduleParTable(table: string): Module | undefined {
  return MODULES.find((m) => m.table === table);
}

/** Evaluates the computed fields in field order and returns the values with their results. */
export function evaluerCalcules(module: Module, valeurs: Valeurs): Valeurs {
  const resultat: Valeurs = { ...valeurs };
  for (const c of module.champs) {
    if (c.type === 'calcule' && c.calcule) resultat[c.cle] = c.calcule(resultat);
  }
  return resultat;
}

export interface ValeurIndicateur {
  libelle: string;
  valeur: number;
  estMontant: boolean;
  unite?: string;
}

export function evaluerIndicateurs(module: Module, fiches: Valeurs[]): ValeurIndicateur[] {
  return module.indicateurs.map((i) => ({
    libelle: i.libelle,
    valeur: i.formule(fiches),
    estMontant: i.estMontant === true,
    unite: i.unite,
  }));
}

/** Default proposal of a field when a new form opens: its `auto` when it has one. */
export function valeurAuto(champ: Champ, maintenant: Date = new Date()): unknown {
  return champ.auto ? champ.auto(maintenant) : undefined;
}
