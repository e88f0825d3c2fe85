#pragma once
// What other base-data code asks of an open list screen: run its search again after its
// rows changed elsewhere (a record restored from the recycle bin, a record saved from
// another screen). The list screen implements it; code that finds a screen by name
// reaches it through a dynamic_cast, so screens without a list simply answer nothing.
class TBaseDataListSearch {
public:
    virtual ~TBaseDataListSearch();
    // Reload, stamp, filter and sort the list.
    virtual void procSearch() = 0;
};
