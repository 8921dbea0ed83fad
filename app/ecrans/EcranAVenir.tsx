// Screens that are not part of this version yet: said plainly, inside the real frame.
import { Bouton } from '../commun/ui/Bouton';
import { Icone } from '../commun/ui/Icone';
import { useCoquille } from '../coquille/contexte';
import { ECRANS, type Ecran } from './navigation';

const ICONES: Partial<Record<Ecran, string>> = {
  parametres: 'parametres',
  mises_a_jour: 'rafraichir',
  equipe: 'equipe',
  journal: 'journal',
  formation: 'formation',
  aide: 'aide',
  apropos: 'info',
};

export function EcranAVenir({ ecran }: { ecran: Ecran }) {
  const c = useCoquille();
  const titre = ECRANS[ecran].titreDefaut;
  return (
    <section className="v-carte v-avenir" aria-label={titre}>
      <Icone nom={ICONES[ecran] ?? 'info'} taille={40} />
      <h2>{titre}</h2>
      <p className="v-doux">Cet écran n'est pas encore disponible dans cette version de l'application.</p>
      <p className="v-doux">
        Vos données restent enregistrées sur cet appareil ; les autres écrans fonctionnent normalement.
      </p>
      <Bouton variante="primaire" icone="accueil" onClick={() => c.ouvrirEcran('accueil', true)}>
        Revenir au tableau de bord
      </Bouton>
    </section>
  );
}
