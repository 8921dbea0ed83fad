// One-page synthesis of the five modules, printed from the dashboard.
import produit from '../../produit.json';
import { dateDuJour } from '../commun/temps';
import { MODULES, evaluerIndicateurs } from '../donnees/catalogue';
import { lireTable } from '../donnees/fiches';
import type { Module, Valeurs } from '../donnees/types';
import type { Structure } from '../donnees/identite';
import { formaterMontant, nombreBrut } from '../donnees/format';
import type { AlignH } from './alignement';
import { structureDocument, type DocumentA4 } from './modele';
import { EVENEMENT_VERROUILLAGE, ouvrirApercu, type OptionsApercu, type Visionneuse } from './visionneuse';

/** Indicators ignore sample records as soon as a module holds one real record. */
export function baseIndicateurs(fiches: readonly Valeurs[]): Valeurs[] {
  const reelles = fiches.filter((f) => f.est_exemple !== true);
  return reelles.length > 0 ? reelles : [...fiches];
}

export function texteIndicateurs(module: Module, fiches: readonly Valeurs[], devise: string): string {
  const valeurs = evaluerIndicateurs(module, baseIndicateurs(fiches));
  if (valeurs.length === 0) return '—';
  return valeurs
    .map((i) => {
      const valeur = i.estMontant
        ? formaterMontant(i.valeur, devise)
        : `${Number.isFinite(i.valeur) ? nombreBrut(i.valeur) : '—'}${i.unite ? ` ${i.unite}` : ''}`;
      return `${i.libelle} : ${valeur}`;
    })
    .join(' · ');
}

/** The report from each module's records (training records are left out here). */
export function construireRapportSynthese(
  fichesParModule: Readonly<Record<string, readonly Valeurs[]>>,
  identite: Structure,
  modeSecondaire: boolean,
): DocumentA4 {
  const lignes: string[][] = [];
  let total = 0;
  for (const m of MODULES) {
    const fiches = (fichesParModule[m.id] ?? []).filter((f) => f.est_formation !== true);
    total += fiches.length;
    lignes.push([m.nom, m.objetCentral, String(fiches.length), texteIndicateurs(m, fiches, identite.devise || 'FCFA')]);
  }
  const alignements: AlignH[] = ['left', 'left', 'right', 'left'];
  const effectif = (h: AlignH) => ({ h, v: 'middle' as const, pad: 'normal' as const });
  return {
    titre: `Rapport de synthèse — ${identite.nomOrganisme}`,
    sousTitre: `${produit.nom} (v${produit.version})`,
    reference: `SYN-${produit.prefixe}`,
    dateDocument: dateDuJour(),
    structure: structureDocument(identite),
    pairesFiche: [
      { libelle: 'Entreprise / Structure', valeur: identite.nomOrganisme, estMontant: false, pleineLargeur: false },
      {
        libelle: 'Appareil',
        valeur: modeSecondaire ? 'Équipe Wi-Fi' : 'Local',
        estMontant: false,
        pleineLargeur: false,
      },
      { libelle: 'Total enregistrements', valeur: `${total} dossier(s)`, estMontant: false, pleineLargeur: false },
    ],
    entetes: ['Module métier', 'Objet géré', 'Dossiers', 'Indicateurs clés'],
    lignes,
    ligneTotaux: ['TOTAL GÉNÉRAL', '', String(total), ''],
    alignements,
    alignementsEntetes: alignements.map(effectif),
    alignementsCellules: lignes.map(() => alignements.map(effectif)),
    densiteTableau: 'normal',
    signable: true,
    orientation: 'portrait',
  };
}

export const nomFichierSynthese = (o: string) => `Synthese-${produit.prefixe.toLowerCase()}-${o}.pdf`;

async function lireToutesLesFiches(): Promise<Record<string, Valeurs[]>> {
  const sortie: Record<string, Valeurs[]> = {};
  for (const m of MODULES) sortie[m.id] = await lireTable(m.table);
  return sortie;
}

interface CoquilleRapport {
  identite: Structure;
  modeSecondaire: boolean;
  signalerSurcouche?: NonNullable<OptionsApercu['coquille']>['signalerSurcouche'];
}

/** Reads the records, builds the report and opens the viewer on it (portrait). */
export async function ouvrirRapportSynthese(
  coquille: CoquilleRapport,
  lire: () => Promise<Readonly<Record<string, readonly Valeurs[]>>> = lireToutesLesFiches,
): Promise<Visionneuse> {
  // Reading every table can take seconds: a session locked meanwhile must not find the
  // report opened on top of its lock screen.
  let verrouillee = false;
  const surVerrouillage = () => {
    verrouillee = true;
  };
  window.addEventListener(EVENEMENT_VERROUILLAGE, surVerrouillage);
  let fiches: Readonly<Record<string, readonly Valeurs[]>>;
  try {
    fiches = await lire();
  } finally {
    window.removeEventListener(EVENEMENT_VERROUILLAGE, surVerrouillage);
  }
  if (verrouillee) return { fermer: () => {} };
  const doc = construireRapportSynthese(fiches, coquille.identite, coquille.modeSecondaire);
  const signaler = coquille.signalerSurcouche;
  return ouvrirApercu({
    typeDocument: 'fiche',
    orientation: 'portrait',
    memoriser: false,
    construire: (o) => ({ ...doc, orientation: o }),
    nomFichierPdf: nomFichierSynthese,
    nomFichierPartage: nomFichierSynthese,
    messagesRepli: { impression: 'Impression prête.', enregistrement: 'PDF enregistré.', ouverture: 'PDF ouvert.' },
    coquille: signaler ? { signalerSurcouche: signaler } : undefined,
  });
}

/** Same, under the name the dashboard's print button uses. */
export const imprimerRapportSynthese = ouvrirRapportSynthese;
