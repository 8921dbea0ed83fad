// Test double of the shell: a complete value with harmless defaults, for screens
// rendered on their own.
import { capacitesRole, type Role } from '../comptes/roles';
import { fusionnerIdentite } from '../donnees/identite';
import type { ServicesCoquille } from './contexte';

const rien = () => {
  /* no-op */
};

export function coquilleFactice(surcharge: Partial<ServicesCoquille> = {}): ServicesCoquille {
  const role = (surcharge.role ?? 'proprietaire') as Role;
  return {
    compte: null,
    utilisateur: 'proprietaire',
    role,
    capacites: capacitesRole(role),
    comptes: [],
    rechargerComptes: async () => {},
    identite: fusionnerIdentite(null),
    definirIdentite: rien,
    indicatifTelephone: '+242 ',
    modeSecondaire: false,
    modeFormation: false,
    definirModeFormation: rien,
    pratiquerModule: rien,
    comptages: {},
    recompter: async () => {},
    donneesModifiees: rien,
    ecran: 'accueil',
    moduleId: 'module1',
    ouvrirEcran: rien,
    ouvrirModule: rien,
    retour: rien,
    signalerSurcouche: () => rien,
    signalerFormulaireModifie: rien,
    signalerSousVue: rien,
    definirBarreContextuelle: rien,
    disposition: 'bureau',
    telephone: false,
    theme: 'clair',
    basculerTheme: rien,
    verrouiller: rien,
    conflits: [],
    ajouterConflits: rien,
    conflitsReportes: false,
    rouvrirConflits: rien,
    rappelMaj: false,
    definirRappelMaj: rien,
    afficherSurcouche: rien,
    ...surcharge,
  };
}
