// The team access report: every account with its role, first-access state and status.
import produit from '../../produit.json';
import { dateDuJour } from '../commun/temps';
import type { Compte } from '../comptes/compte';
import { libelleRole } from '../comptes/roles';
import type { Structure } from '../donnees/identite';
import { structureDocument, type DocumentA4 } from '../documents/modele';
import type { Orientation } from '../documents/orientation';

export function documentEquipe(
  comptes: readonly Compte[],
  urlBase: string,
  actif: boolean,
  identite: Structure,
  orientation: Orientation = 'portrait',
): DocumentA4 {
  const entetes = ['Identifiant', 'Nom complet', 'Rôle', 'Premier accès', 'Statut'];
  const alignements = ['left', 'left', 'center', 'center', 'center'] as const;
  const lignes = comptes.map((c) => [
    String(c.identifiant ?? ''),
    String(c.nom_complet ?? ''),
    libelleRole(c.role),
    c.role === 'proprietaire' ? '—' : c.premier_acces === true ? 'À personnaliser' : 'Personnalisé',
    c.actif === true ? 'Actif' : 'Révoqué',
  ]);
  const align = (h: (typeof alignements)[number]) => ({ h, v: 'middle' as const, pad: 'normal' as const });
  return {
    titre: "État des accès d'équipe & partage Wi-Fi local",
    sousTitre: actif ? `Serveur Wi-Fi actif : ${urlBase}` : 'Serveur Wi-Fi local arrêté',
    reference: `EQP-${produit.prefixe}`,
    dateDocument: dateDuJour(),
    structure: structureDocument(identite),
    entetes,
    lignes,
    alignements: [...alignements],
    alignementsEntetes: alignements.map(align),
    alignementsCellules: lignes.map(() => alignements.map(align)),
    densiteTableau: 'normal',
    signable: true,
    orientation,
  };
}

export const nomFichierEquipe = (o: Orientation) => `Equipe-WiFi-${produit.prefixe.toLowerCase()}-${o}.pdf`;
