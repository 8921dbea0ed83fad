// Header of the screens shown outside a session (setup, lock, join).
import produit from '../../produit.json';
import { TitreAjuste } from '../commun/ui/TitreAjuste';

export function EnTeteSimple() {
  return (
    <header className="v-entete v-entete--simple">
      <img className="v-entete__logo" src="icones/application.svg" alt="" width={30} height={30} />
      <span className="v-entete__titre">
        <TitreAjuste texte={produit.nom} max={16.5} min={10} />
      </span>
    </header>
  );
}
